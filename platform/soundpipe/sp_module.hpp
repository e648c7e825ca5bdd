#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <memory>
#include <new>

// The create and destroy steps every module of the layer shares: a value-initialised module
// on the heap into *p, and its release with *p set to null.
namespace platform::soundpipe {

// SP_OK with a new module in *p; SP_NOT_OK without `p` or memory. Control thread.
template <class Module>
int createModule(Module** p) noexcept {
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) Module();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

// Frees *p and sets it to null; a null module is ignored. Control thread.
template <class Module>
int destroyModule(Module** p) noexcept {
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<Module> owned(*p);
    *p = nullptr;
    return SP_OK;
}

} // namespace platform::soundpipe
