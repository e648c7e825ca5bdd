#pragma once

#include <memory>
#include <streambuf>
#include <string_view>

// The ALSA and JACK libraries, and the device layer over them (RtAudio), write their own error
// lines to the terminal (no card, no sequencer, no server). These calls hand that text to a
// handler instead, so a program can send it to its log.

namespace platform {

// Receives one message of a library: its name ("ALSA", "JACK" or "RtAudio") and the text,
// without a line end. Called on whichever thread the library reports from; not the render thread.
using AudioLibraryMessageHandler = void (*)(std::string_view library, std::string_view text);

// Routes the ALSA library's error lines to `handler` from now on (null: back to the terminal).
// Install it before any ALSA use. Control thread.
void routeALSAMessages(AudioLibraryMessageHandler handler);

// While it lives (probing for a server and a device), the JACK library's error and information
// lines and the device layer's warnings, which it writes to std::cerr, go to the handler;
// afterwards they reach the terminal again. Scopes do not nest. Control thread.
class JACKMessageScope {
public:
    explicit JACKMessageScope(AudioLibraryMessageHandler handler);
    ~JACKMessageScope();
    JACKMessageScope(const JACKMessageScope&) = delete;
    JACKMessageScope& operator=(const JACKMessageScope&) = delete;

private:
    class LineBuffer;
    std::unique_ptr<LineBuffer> lines_;
    std::streambuf* previous_ = nullptr;
};

} // namespace platform
