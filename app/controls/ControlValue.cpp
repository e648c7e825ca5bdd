/*
 * Tests a number for finiteness before a control takes it, and writes the log line for a refusal.
 * Nothing is changed here, so callers must act on the false result.
 */
#include "app/controls/ControlValue.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cmath>
#include <string>

namespace controlvalue {

void refused(const char* owner, const std::string& what) {
    VLLogTo(VLLogCategory::general(), OSLogType::error, std::string(owner) + ": refused " + what + "; it stays as it was");
}

bool accepts(double value, const char* owner, const char* property) {
    if (std::isfinite(value)) return true;
    refused(owner, std::string("a ") + property + " that is not a finite number");
    return false;
}

} // namespace controlvalue
