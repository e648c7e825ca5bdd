#pragma once

#include "platform/soundpipe/sp_ftbl.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

// A sample table handed over by a unit (`setUpTable`), bound in place to the caller's
// buffer and shared by the modules built on it; freed with the last of them, on the control
// thread.
struct VLSharedTable {
    sp_ftbl* ft = nullptr;

    VLSharedTable() = default;
    VLSharedTable(const VLSharedTable&) = delete;
    VLSharedTable& operator=(const VLSharedTable&) = delete;
    ~VLSharedTable() { sp_ftbl_destroy(&ft); }

    // A table over `samples` (from malloc; the table frees it, also when binding fails) of
    // `count` frames; null for no samples or none. Control thread.
    static std::shared_ptr<VLSharedTable> bind(sp_data* sp, float* samples, std::uint32_t count) noexcept {
        auto table = std::shared_ptr<VLSharedTable>(new (std::nothrow) VLSharedTable());
        if (!table) {
            std::free(samples);
            return nullptr;
        }
        if (sp_ftbl_bind(sp, &table->ft, samples, count) != SP_OK) return nullptr;
        return table;
    }
};
