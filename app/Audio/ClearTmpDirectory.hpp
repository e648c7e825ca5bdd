#pragma once

#include "platform/foundation/Error.hpp"

#include <expected>

// Deletes every item of the process's own temporary folder (platform::temporaryDirectory()),
// never anything of the system's: a folder that is not this process's own (a link, someone
// else's, another mode) is refused. Stops at the first item that cannot be removed and
// returns that failure; a folder that cannot be listed fails likewise. Not the render thread.
std::expected<void, Error> clearTmpDirectory();
