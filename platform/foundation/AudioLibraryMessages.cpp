#include "platform/foundation/AudioLibraryMessages.hpp"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {

std::atomic<AudioLibraryMessageHandler> alsaHandler{nullptr};
std::atomic<AudioLibraryMessageHandler> jackHandler{nullptr};

std::string_view withoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

void alsaError(const char* file, int line, const char* function, int err, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

void alsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
    const AudioLibraryMessageHandler handler = alsaHandler.load();
    if (!handler) return;
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::string text = std::string(file ? file : "?") + ":" + std::to_string(line) + ":(" +
                       (function ? function : "?") + ") " + message;
    if (err != 0) text += std::string(": ") + snd_strerror(err);
    handler("ALSA", withoutLineEnd(text));
}

void jackMessage(const char* text) {
    if (const AudioLibraryMessageHandler handler = jackHandler.load()) handler("JACK", withoutLineEnd(text ? text : ""));
}

// The library's own behaviour: the line on standard error.
void jackToTerminal(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }

} // namespace

void routeALSAMessages(AudioLibraryMessageHandler handler) {
    alsaHandler.store(handler);
    snd_lib_error_set_handler(handler ? &alsaError : nullptr);
}

JACKMessageScope::JACKMessageScope(AudioLibraryMessageHandler handler) {
    jackHandler.store(handler);
    jack_set_error_function(&jackMessage);
    jack_set_info_function(&jackMessage);
}

JACKMessageScope::~JACKMessageScope() {
    jack_set_error_function(&jackToTerminal);
    jack_set_info_function(&jackToTerminal);
    jackHandler.store(nullptr);
}

} // namespace platform
