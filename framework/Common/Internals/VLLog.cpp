/*
 * Holds the log categories and the last step of a logging call, which puts the call site and the
 * finished message into one entry.
 */
#include "framework/Common/Internals/VLLog.hpp"

// The categories live as long as the process, so threads that finish while it exits can
// still log.
const OSLog& VLLogCategory::general() {
    // Initialised once even when threads race here, and never deleted, so no destructor runs at
    // exit.
    static const auto* log = new OSLog(kVeloraLogSubsystem, "general");
    return *log;
}

const OSLog& VLLogCategory::settings() {
    static const auto* log = new OSLog(kVeloraLogSubsystem, "settings");
    return *log;
}

const OSLog& VLLogCategory::midi() {
    static const auto* log = new OSLog(kVeloraLogSubsystem, "midi");
    return *log;
}

const OSLog& VLLogCategory::fileHandling() {
    static const auto* log = new OSLog(kVeloraLogSubsystem, "fileHandling");
    return *log;
}

std::string_view VLLogFileName(std::string_view path) noexcept {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void VLLogWriteMessage(std::string_view file, std::string_view function, int line, const OSLog& log,
                       OSLogType type, const std::string& message) {
    // Owned copies, since a string view need not end in the null that "%s" relies on.
    const std::string fileName(VLLogFileName(file));
    const std::string functionName(function);
    const std::string text = fileName + ":" + functionName + ":" + std::to_string(line) + ":" + message;
    // The message is passed as an argument, so percent signs in it are not read as format
    // directives.
    os_log_with_type(log, type, "%s (%s:%s:%d)", text.c_str(), fileName.c_str(), functionName.c_str(), line);
}
