/*
 * Collects a shell command's standard output through popen, up to 255 characters at a time,
 * ignoring its exit status.
 */
#include "support/CommandOutput.hpp"

#include <cstdio>

namespace testkit {

std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}

} // namespace testkit
