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

// Reads the rectangle of the window until at most `tolerance` of its pixels (leaving out
// `skipped`) differ from the reference, or the hung-test bound passes. Empty when they match;
// otherwise a message with the share that differed, and "<name>.actual.png" (the pixels read)
// and "<name>.expected.png" (the reference) left under snapshotOutputDirectory().
std::string compareServerPixels(xcb_connection_t* connection, std::uint32_t window, const UIImage& reference,
                                const CGRect& rect, const CGRect& skipped, const std::string& name,
                                double tolerance = 0.005);

// Writes the rectangle of the window as "<name>.png" under snapshotOutputDirectory(), for a
// failure message: the path written, or why none was.
std::string writeServerPixels(xcb_connection_t* connection, std::uint32_t window, const CGRect& rect,
                              const std::string& name);

} // namespace testkit
