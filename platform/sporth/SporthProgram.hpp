#pragma once

#include "platform/soundpipe/sp_ftbl.hpp"
#include "platform/sporth/sporth.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A parsed program: one call per token, run in order every frame. Constants are calls
// that push their value; words are calls of their function, resolved when the text was
// parsed, with the state the word made at initialisation.
namespace platform::sporth {

struct Call;

// Runs one call in the plumber's current mode; PLUMBER_OK or PLUMBER_NOTOK.
using WordFunction = int (*)(plumber_data& pd, Call& call);

// Frees what a call made at initialisation (mode 3). Control thread.
using ReleaseFunction = void (*)(plumber_data& pd, Call& call);

struct Call {
    WordFunction run = nullptr;
    ReleaseFunction release = nullptr;
    void* state = nullptr;
    SPFLOAT value = 0.0f;       // the number a constant pushes
    const char* text = nullptr; // the string a constant pushes
    std::string_view word;      // the token, for messages
    std::uint32_t line = 1;
    std::uint32_t column = 1;
};

struct TableRelease {
    void operator()(sp_ftbl* table) const noexcept { sp_ftbl_destroy(&table); }
};
using OwnedTable = std::unique_ptr<sp_ftbl, TableRelease>;

struct Program {
    std::string source;              // the text the calls' words point into
    std::deque<std::string> strings; // the texts of string constants (stable addresses)
    std::vector<Call> calls;
    // Named tables: the latest definition of each name, and every table made, so a call
    // that resolved an earlier definition of a name keeps reading it.
    std::map<std::string, sp_ftbl*, std::less<>> tables;
    std::vector<OwnedTable> ownedTables;
    bool initialised = false;
};

// The table `name` of the running program, or null. Control thread.
sp_ftbl* findTable(plumber_data& pd, std::string_view name);

// Makes table `name` of `size` samples in the running program (a name defined again points
// later users at the new table). Null for a size of 0 or above 2^24, or without memory.
// Control thread.
sp_ftbl* makeTable(plumber_data& pd, std::string_view name, std::size_t size);

// Notes a failure of `call` with `reason` in `lastError`; gives PLUMBER_NOTOK. Control thread.
int failCall(plumber_data& pd, const Call& call, std::string_view reason);

} // namespace platform::sporth
