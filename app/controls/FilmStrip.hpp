#pragma once

#include "platform/uikit/UIImage.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the film-strip knobs share: loading numbered frames by name and turning a
// position into a frame index. Main thread.
namespace filmstrip {

using Frames = std::vector<std::shared_ptr<const UIImage>>;

// The image named `prefix` followed by `number` in decimal; null when the bundle has none.
std::shared_ptr<const UIImage> frame(const std::string& prefix, long number);

// The index of position `p` in a strip of `totalFrames` frames: p × (totalFrames − 1),
// truncated toward zero; none unless that number is finite and an index of `loaded`
// frames (so a position outside the strip, or a non-finite one, shows nothing new).
std::optional<std::size_t> index(double position, long totalFrames, std::size_t loaded);

} // namespace filmstrip
