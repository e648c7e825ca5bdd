#pragma once

#include "framework/Common/Internals/VLIdentifiers.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/TextDescription.hpp"

#include <string>
#include <string_view>

// The framework's one logging call.
//
//   VLLog(items...)                    category general, level info
//   VLLogTo(log, type, items...)       a chosen category and level
//
// Both capture the caller's source file, function and line. Each item becomes its
// standard textual description (absent values read "nil"); the texts are joined by
// blanks into the message, and the entry reads
//   file:function:line:message (file:function:line)
// with `file` the last path component of the source file. While
// `VLSettings::enableLogging()` is false nothing is written and no item is turned
// into text. Nothing is written from inside a render cycle either.
// Any thread; never fails.

// The subsystem identifier of the framework's log categories.
inline constexpr const char* kVeloraLogSubsystem = VELORA_REVERSE_DOMAIN;

// The framework's log categories, each created once on first use.
struct VLLogCategory {
    static const OSLog& general();      // "general": engine, nodes, players, UI kit, application
    static const OSLog& settings();     // "settings": settings and audio session
    static const OSLog& midi();         // "midi": MIDI object, virtual ports, clock
    static const OSLog& fileHandling(); // "fileHandling": audio files and what they build
};

// Writes a ready message with its call site (steps after the switch test). Any thread.
void VLLogWriteMessage(std::string_view file, std::string_view function, int line, const OSLog& log,
                       OSLogType type, const std::string& message);

// The last path component of a source path ("/src/core/Engine" gives "Engine").
std::string_view VLLogFileName(std::string_view path) noexcept;

// The function behind the two macros; call it directly to name a call site yourself.
template <class... Items>
void VLLogWrite(std::string_view file, std::string_view function, int line, const OSLog& log, OSLogType type,
                const Items&... items) {
    if (!VLSettings::enableLogging()) return;
    if (platform::isRenderThread()) return;
    std::string message;
    bool first = true;
    auto append = [&](const auto& item) {
        if (!first) message += ' ';
        first = false;
        message += platform::describe(item);
    };
    (append(items), ...);
    (void)append;
    VLLogWriteMessage(file, function, line, log, type, message);
}

#define VLLog(...) \
    VLLogWrite(__FILE__, __func__, __LINE__, VLLogCategory::general(), OSLogType::info __VA_OPT__(, ) __VA_ARGS__)

#define VLLogTo(log, type, ...) VLLogWrite(__FILE__, __func__, __LINE__, (log), (type)__VA_OPT__(, ) __VA_ARGS__)
