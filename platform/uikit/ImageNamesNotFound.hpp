#pragma once

#include <string>
#include <vector>

namespace platform {

// The names UIImage::named found no resource for, each once, in the order first asked for: the
// pictures the screens wanted and could not show. Main thread.
std::vector<std::string> imageNamesNotFound();

} // namespace platform
