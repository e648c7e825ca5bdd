#pragma once

#include "support/X11DisplayLock.hpp"

#include "support/ProcessPeer.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace testkit {

// Why tests of example windows cannot run here (no DISPLAY, or no X server answering
// xdotool); empty when they can.
std::string exampleDisplayUnavailable();

// Runs `xdotool` with `arguments` on the current display; true when it succeeded.
bool runXdotool(const std::string& arguments);

// An example program of the build tree (bin/<program>) shown in a window on the X
// server, its printed lines read back from a file of its own. Holds the display for
// the test (the X11 tests' lock), and stops the program by its id when it goes.
// Control thread.
class ExampleWindowPeer {
public:
    ExampleWindowPeer(const std::string& program, const std::string& windowTitle);
    ~ExampleWindowPeer();
    ExampleWindowPeer(const ExampleWindowPeer&) = delete;
    ExampleWindowPeer& operator=(const ExampleWindowPeer&) = delete;

    // True once the program printed "ready" and its window was found.
    bool ready() const noexcept { return !window_.empty(); }
    // Everything printed so far.
    std::string text() const;
    // Waits (up to the hung-test bound) until `line` was printed.
    bool printed(const std::string& line) const;
    // The xdotool step that moves the pointer to a window location.
    std::string at(int x, int y) const;

private:
    // One test at a time per display, with the view layer's X11 tests; released last.
    X11DisplayLock display_;
    std::string window_;
    std::filesystem::path folder_, output_;
    std::unique_ptr<ProcessPeer> peer_;
};

} // namespace testkit
