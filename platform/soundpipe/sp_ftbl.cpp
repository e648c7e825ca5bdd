/*
 * Makes and frees function tables whose samples lie either in the table's own vector or in a
 * buffer taken over from the caller, with `tbl` pointing at them in both cases.
 */
#include "platform/soundpipe/sp_ftbl.hpp"

#include <memory>
#include <new>

int sp_ftbl_create(sp_data* /*sp*/, sp_ftbl** ft, std::size_t size)
{
    if (ft == nullptr || size == 0) return SP_NOT_OK;
    auto table = std::unique_ptr<sp_ftbl>(new (std::nothrow) sp_ftbl());
    if (!table) return SP_NOT_OK;
    try {
        table->storage.assign(size, 0.0f);
    } catch (const std::bad_alloc&) {
        return SP_NOT_OK;
    }
    table->size = size;
    // Taken after the assign, which allocates the memory; resizing `storage` later could leave
    // `tbl` dangling.
    table->tbl = table->storage.data();
    *ft = table.release();
    return SP_OK;
}

int sp_ftbl_bind(sp_data* /*sp*/, sp_ftbl** ft, SPFLOAT* tbl, std::size_t size)
{
    // The buffer is the table's from here on, so every refusal frees it.
    std::unique_ptr<SPFLOAT, sp_ftbl::FreeBuffer> buffer(tbl);
    if (ft == nullptr || !buffer || size == 0) return SP_NOT_OK;
    auto table = std::unique_ptr<sp_ftbl>(new (std::nothrow) sp_ftbl());
    if (!table) return SP_NOT_OK;
    table->size = size;
    table->tbl = buffer.get();
    // Moving the owner keeps the address in `tbl` valid and ends the local duty to free it.
    table->bound = std::move(buffer);
    *ft = table.release();
    return SP_OK;
}

int sp_ftbl_destroy(sp_ftbl** ft)
{
    if (ft == nullptr || *ft == nullptr) return SP_OK;
    std::unique_ptr<sp_ftbl> owned(*ft);
    *ft = nullptr;
    return SP_OK;
}
