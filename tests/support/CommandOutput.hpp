#pragma once

#include <string>

namespace testkit {

// Runs `command` through the shell and returns what it wrote to standard output
// ("" when it cannot be started). Control thread.
std::string commandOutput(const std::string& command);

} // namespace testkit
