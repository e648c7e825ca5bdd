#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cstddef>
#include <vector>

// Function table: a block of `size` samples that table-reading modules index, owned by the
// table. A new table is all zeros; its owner fills `tbl[0 .. size-1]`.
struct sp_ftbl {
    std::size_t size = 0;
    SPFLOAT* tbl = nullptr;       // the samples (`storage`'s memory)
    std::vector<SPFLOAT> storage;
};

// Creates a zeroed table of `size` samples into *ft; SP_NOT_OK for size 0 or without memory.
// Control thread.
int sp_ftbl_create(sp_data* sp, sp_ftbl** ft, std::size_t size);

// Destroys *ft and sets it to null; a null table is ignored. Control thread.
int sp_ftbl_destroy(sp_ftbl** ft);
