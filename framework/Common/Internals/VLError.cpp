/*
 * Gives each error case its fixed text and packs case, text and domain into one error value.
 */
#include "framework/Common/Internals/VLError.hpp"

const char* errorDescription(VLError error) noexcept {
    switch (error) {
    case VLError::VeloraNotRunning: return "Velora is not currently running";
    case VLError::CouldNotOpenFile: return "Can't open file";
    case VLError::DeviceNotFound: return "Could not find the requested device";
    // Leaves the switch to share the final text with values outside the enumeration.
    case VLError::Unexplained: break;
    }
    return "Sorry, this request could not be carried out.";
}

Error makeError(VLError error) {
    return Error::withDescription(kVLErrorDomain, static_cast<int>(error), errorDescription(error));
}
