/*
 * Turns log calls into entries and hands each to the installed sink, or prints it to standard
 * output when there is none. os_log_with_type fills in its format and goes through os_log_message
 * to writeEntry. The sink is one process-wide pointer, read and replaced under a single lock.
 * CapturedLog swaps in a collecting sink of its own and puts the earlier one back when it ends.
 */
#include "platform/foundation/OSLog.hpp"

#include <cstdarg>
#include <cstdio>
#include <utility>

const char* osLogTypeName(OSLogType type) noexcept {
    switch (type) {
    case OSLogType::defaultType: return "default";
    case OSLogType::info: return "info";
    case OSLogType::debug: return "debug";
    case OSLogType::error: return "error";
    case OSLogType::fault: return "fault";
    }
    return "default";
}

OSLog::OSLog(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

namespace platform {

namespace {

// The sink and its lock live as long as the process, so threads that finish while it exits
// can still log.
std::mutex& sinkMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<LogSink>& installedSink() {
    static auto* sink = new std::shared_ptr<LogSink>;
    return *sink;
}

void writeEntry(const OSLogEntry& entry) {
    std::shared_ptr<LogSink> sink;
    {
        // The lock covers only the copy of the pointer. The write runs unlocked, so a sink may
        // call setLogSink without deadlock, and the copy keeps it alive if another thread replaces
        // it meanwhile.
        std::lock_guard lock(sinkMutex());
        sink = installedSink();
    }
    if (sink) {
        sink->write(entry);
        return;
    }
    const std::string line = formatLogLine(entry) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace

std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(installedSink(), std::move(sink));
}

std::string formatLogLine(const OSLogEntry& entry) {
    std::string line = "[" + entry.category + "] ";
    if (entry.type == OSLogType::error || entry.type == OSLogType::fault) {
        line += osLogTypeName(entry.type);
        line += ": ";
    }
    return line + entry.message;
}

class CapturedLog::Sink : public LogSink {
public:
    void write(const OSLogEntry& entry) override {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<OSLogEntry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<OSLogEntry> entries_;
};

// Each capture remembers the sink it replaced, so nested captures must end in reverse order of
// creation.
CapturedLog::CapturedLog() : sink_(std::make_shared<Sink>()) { previous_ = setLogSink(sink_); }

CapturedLog::~CapturedLog() { setLogSink(previous_); }

std::vector<OSLogEntry> CapturedLog::entries() const { return sink_->entries(); }

std::vector<std::string> CapturedLog::messages() const {
    std::vector<std::string> result;
    for (auto& entry : sink_->entries()) result.push_back(entry.message);
    return result;
}

void CapturedLog::clear() { sink_->clear(); }

} // namespace platform

void os_log_message(const OSLog& log, OSLogType type, std::string_view message) {
    platform::writeEntry(OSLogEntry{log.subsystem(), log.category(), type, std::string(message)});
}

void os_log_with_type(const OSLog& log, OSLogType type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatting uses up an argument list, so the measuring pass gets a copy and args stays fresh
    // for the second.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    // An empty result or a formatting error leaves the message empty, and the entry is still
    // written. Otherwise the buffer has one extra byte for the terminator: "abc" measures 3, is
    // formatted into 4 and cut back to 3.
    if (length > 0) {
        message.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    os_log_message(log, type, message);
}
