#pragma once

#include <string_view>

// The ALSA and JACK libraries write their own error lines to the terminal (no card, no
// sequencer, no server). These calls hand that text to a handler instead, so a program can
// send it to its log.

namespace platform {

// Receives one message of a library: its name ("ALSA" or "JACK") and the text, without a
// line end. Called on whichever thread the library reports from; not the render thread.
using AudioLibraryMessageHandler = void (*)(std::string_view library, std::string_view text);

// Routes the ALSA library's error lines to `handler` from now on (null: back to the terminal).
// Install it before any ALSA use. Control thread.
void routeALSAMessages(AudioLibraryMessageHandler handler);

// While it lives, the JACK library's error and information lines go to the handler (probing
// for a server); afterwards they reach the terminal again. Scopes do not nest. Control thread.
class JACKMessageScope {
public:
    explicit JACKMessageScope(AudioLibraryMessageHandler handler);
    ~JACKMessageScope();
    JACKMessageScope(const JACKMessageScope&) = delete;
    JACKMessageScope& operator=(const JACKMessageScope&) = delete;
};

} // namespace platform
