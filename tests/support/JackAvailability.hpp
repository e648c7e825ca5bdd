#pragma once

#include <cstdlib>
#include <string>

namespace testkit {

// True when VELORA_REQUIRE_JACK is set to anything but "0": a JACK test then fails
// instead of skipping when it cannot run.
inline bool jackRequired() {
    const char* v = std::getenv("VELORA_REQUIRE_JACK");
    return v && *v && std::string(v) != "0";
}

// Whether a JACK server answers a client. A server can refuse one client and answer the next:
// when it finds, while it opens the client, that an earlier one went away without closing (its
// socket broken), or when a process of the same user opened a client of the same name on
// another server at that moment (see platform/foundation/JackClientOpening.hpp). So a refusal
// is asked again. Control thread.
inline bool jackServerAnswers() {
    for (int attempt = 0; attempt < 3; ++attempt)
        if (std::system("jack_lsp >/dev/null 2>&1") == 0) return true;
    return false;
}

// Why a test that plays through the JACK server with the Debian tool `tool` cannot run;
// empty when a server is reachable and the tool is installed. Control thread.
inline std::string jackUnavailableReason(const std::string& tool) {
    if (!jackServerAnswers()) return "no JACK server is reachable";
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return tool + " is missing";
    return {};
}

} // namespace testkit
