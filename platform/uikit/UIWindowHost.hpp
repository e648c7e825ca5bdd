#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a window is shown, other than only in its own image: an X11 window. A host
// belongs to one window and shares nothing with other hosts; it runs no loop of its
// own: the program polls its descriptor (a plug-in host calls the pump when idle).
// Main thread.
class UIWindowHost {
public:
    virtual ~UIWindowHost() = default;

    // The descriptor that becomes readable when events arrive.
    virtual int fileDescriptor() const = 0;
    // Delivers every pending event to the window, then redraws its dirty regions and
    // shows them. False once the host is gone (closed, destroyed or disconnected).
    virtual bool pump() = 0;
    // Shows areas of the window's image (image coordinates) that were redrawn.
    virtual void present(const std::vector<CGRect>& imageRects) = 0;
    // False once the window was closed by the user, destroyed or lost its server.
    virtual bool isOpen() const = 0;
};

// How an X11 window is made.
struct X11WindowOptions {
    // The server (empty: the DISPLAY environment variable's).
    std::string display;
    // The window's size in pixels (zero: the design's size) and place in its parent.
    CGSize size;
    CGPoint position;
    // The parent window's id (a plug-in host's editor window); none makes a top-level window.
    std::optional<std::uint32_t> parent;
    // The top-level window's title.
    std::string title;
};
