#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

// Function table: a block of `size` samples that table-reading modules index. A table
// made by `sp_ftbl_create` owns zeroed samples of its own; its owner fills
// `tbl[0 .. size-1]`. A table made by `sp_ftbl_bind` reads the caller's buffer in place.
//
// Ownership of a bound buffer: the table takes the caller's buffer and frees it with
// itself (`sp_ftbl_destroy`, with `std::free`); the caller never frees it, not even when
// the bind fails. The buffer must come from `std::malloc`, `std::calloc` or
// `std::realloc`.
struct sp_ftbl {
    struct FreeBuffer {
        void operator()(SPFLOAT* buffer) const noexcept { std::free(buffer); }
    };

    std::size_t size = 0;
    SPFLOAT* tbl = nullptr;       // the samples: `storage`'s memory, or the bound buffer
    std::vector<SPFLOAT> storage;
    std::unique_ptr<SPFLOAT, FreeBuffer> bound;
};

// Creates a zeroed table of `size` samples into *ft; SP_NOT_OK for size 0 or without memory.
// Control thread.
int sp_ftbl_create(sp_data* sp, sp_ftbl** ft, std::size_t size);

// Creates into *ft a table of `size` samples whose storage is `tbl` itself (no copy), and
// hands the buffer to the table (see the ownership rule above). SP_NOT_OK, with `tbl` freed
// and *ft untouched, for a null buffer, size 0 or without memory. Control thread.
int sp_ftbl_bind(sp_data* sp, sp_ftbl** ft, SPFLOAT* tbl, std::size_t size);

// Destroys *ft, with its bound buffer if it has one, and sets it to null; a null table is
// ignored. Control thread.
int sp_ftbl_destroy(sp_ftbl** ft);
