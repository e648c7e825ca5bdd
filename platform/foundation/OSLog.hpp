#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The system log: log objects name a subsystem and a category; entries carry a
// level and a message. Entries go to standard output unless a sink is installed
// (tests capture them with `platform::CapturedLog`). Plain console output of the
// program does not pass through here.

// Levels of a log entry, with the platform's raw values.
enum class OSLogType : std::uint8_t {
    defaultType = 0x00,
    info = 0x01,
    debug = 0x02,
    error = 0x10,
    fault = 0x11,
};

// The level's name: "default", "info", "debug", "error", "fault".
const char* osLogTypeName(OSLogType type) noexcept;

// A log object: a subsystem (reverse-domain identifier) and a category. Immutable; any thread.
class OSLog {
public:
    OSLog(std::string subsystem, std::string category);

    const std::string& subsystem() const noexcept { return subsystem_; }
    const std::string& category() const noexcept { return category_; }

    bool operator==(const OSLog&) const = default;

private:
    std::string subsystem_;
    std::string category_;
};

// One written entry.
struct OSLogEntry {
    std::string subsystem;
    std::string category;
    OSLogType type = OSLogType::defaultType;
    std::string message;
};

// Writes an entry whose message is `format` filled in printf-style. Any thread
// except the render thread; entries from several threads never interleave.
void os_log_with_type(const OSLog& log, OSLogType type, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Writes an entry with a ready message. Any thread except the render thread.
void os_log_message(const OSLog& log, OSLogType type, std::string_view message);

namespace platform {

// Receives every log entry while installed. `write` may be called from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const OSLogEntry& entry) = 0;
};

// Installs `sink` (null: standard output) and returns the one it replaces. Any thread.
std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink);

// The standard-output line of an entry: "[category] message", with "error: " or
// "fault: " before the message at those levels.
std::string formatLogLine(const OSLogEntry& entry);

// Captures every entry written during its lifetime (tests), then restores the previous sink.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Entries so far, in the order written. Any thread.
    std::vector<OSLogEntry> entries() const;

    // Messages so far. Any thread.
    std::vector<std::string> messages() const;

    // Forgets the entries so far. Any thread.
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<LogSink> previous_;
};

} // namespace platform
