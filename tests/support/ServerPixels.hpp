#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIImage.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

// A window's pixels as the X server holds them, compared with a headless render of the same
// scene: what the window tests of the program and of the plug-in's editor share.
namespace testkit {

// The window's pixels in a rectangle of it, row by row (24-bit visuals as Xvfb has); empty
// when the server cannot give them.
std::vector<std::uint32_t> serverPixels(xcb_connection_t* connection, std::uint32_t window, const CGRect& rect);

// The share of the rectangle's pixels that differ from the reference image (in the same
// coordinates) by more than an anti-aliasing margin on a channel, leaving out the pixels of
// `skipped`; 1 when fewer pixels were read than the rectangle holds.
double differingShare(const std::vector<std::uint32_t>& shown, const UIImage& reference, const CGRect& rect,
                      const CGRect& skipped = CGRect());

// The pixels read of a rectangle as an image; null when fewer pixels were read than it holds.
std::shared_ptr<const UIImage> imageOfPixels(const std::vector<std::uint32_t>& pixels, const CGRect& rect);

// Leaves "<name>.actual.png" (the pixels read) and "<name>.expected.png" (the reference) under
// snapshotOutputDirectory(), for a failing comparison's output.
void writeMismatch(const std::string& name, const std::vector<std::uint32_t>& shown, const UIImage& reference,
                   const CGRect& rect);

} // namespace testkit
