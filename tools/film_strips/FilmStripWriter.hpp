#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <filesystem>
#include <functional>
#include <string>

class CGContext;

// Renders the knobs' film strips from the drawing kits' artwork into a resource folder:
// "knob_0" to "knob_100" (the shaded knob), "knob_medium_scale_linear_1" to "..._101"
// (the ring that shows a modulated value), "knob02_1" to "knob02_101" (the flat knob)
// and "knobBackground". Returns false (with a message on standard error) when a frame
// cannot be written.
namespace filmstrips {

inline constexpr int kFrames = 101;
inline constexpr double kFrameSize = 100;

bool writeAll(const std::filesystem::path& folder);

// Draws one picture of `size` points with `paint` into folder/name.png; false (and a line on
// standard error) when it cannot be written.
bool writePicture(const std::filesystem::path& folder, const std::string& name, CGSize size,
                  const std::function<void(CGContext&)>& paint);

// The pop-ups' and about screens' own pictures: "foxStop_0" to "foxStop_10", "mockup_whitekeys",
// "mockup_blackkeys" and "aboutMe1" to "aboutMe4" (the walking, running and rolling fox come
// with the preset browser's pictures).
bool writeAboutArt(const std::filesystem::path& folder);

// The root screen's "left-arrow", "right-arrow" and "loading".
bool writeRootScreenArt(const std::filesystem::path& folder);

// The preset browser's pictures: "foxRun_0" to "foxRun_7", "foxRoll_0" to "foxRoll_7",
// "foxWalk_0" to "foxWalk_11", "vl_fav", "vl_favfilled", "vl_copy", "checkmark.circle" and
// "exclamationmark.triangle.fill".
bool writePresetArt(const std::filesystem::path& folder);

} // namespace filmstrips
