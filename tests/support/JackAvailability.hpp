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

// Why a test that plays through the JACK server with the Debian tool `tool` cannot run;
// empty when a server is reachable and the tool is installed. Control thread.
inline std::string jackUnavailableReason(const std::string& tool) {
    if (std::system("jack_lsp >/dev/null 2>&1") != 0) return "no JACK server is reachable";
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) return tool + " is missing";
    return {};
}

} // namespace testkit
