/*
 * Sends the messages of ALSA, JACK and anything written to std::cerr to handlers instead of the
 * terminal. ALSA's and JACK's callbacks carry no context pointer, so their handlers sit in global
 * atomics that the callbacks load on each message. ALSA stays routed until routeALSAMessages is
 * called again, while JACK and std::cerr are routed for the life of a JACKMessageScope.
 */
#include "platform/foundation/AudioLibraryMessages.hpp"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace platform {

namespace {

std::atomic<AudioLibraryMessageHandler> alsaHandler{nullptr};
std::atomic<AudioLibraryMessageHandler> jackHandler{nullptr};

// Turns "xrun\r\n" into "xrun". The result points into the caller's text and is valid no longer
// than that.
std::string_view withoutLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Declared apart from its definition because GCC does not accept the attribute there; it has the
// compiler check arguments from the 6th on against the format, the 5th.
void alsaError(const char* file, int line, const char* function, int err, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

void alsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
    const AudioLibraryMessageHandler handler = alsaHandler.load();
    if (!handler) return;
    // Longer messages are cut to 511 characters and the terminating null.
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
    // Stored first, so alsaError finds the handler as soon as it is installed. Null gives ALSA its
    // default output back.
    alsaHandler.store(handler);
    snd_lib_error_set_handler(handler ? &alsaError : nullptr);
}

// Hands std::cerr's text to the handler line by line; blank lines are dropped.
class JACKMessageScope::LineBuffer : public std::streambuf {
public:
    explicit LineBuffer(AudioLibraryMessageHandler handler) : handler_(handler) {}
    // Delivers a last line that had no line end.
    ~LineBuffer() override { flushLine(); }

protected:
    // No put area is set, so single characters arrive here one by one. An eof argument carries no
    // character and is reported as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        std::lock_guard lock(mutex_);
        if (c == '\n') flushLineLocked();
        else line_ += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        for (std::streamsize i = 0; i < count; ++i) overflow(traits_type::to_int_type(text[i]));
        return count;
    }

private:
    void flushLine() {
        std::lock_guard lock(mutex_);
        flushLineLocked();
    }
    // Call with mutex_ held. The handler runs under that lock, so it must not write to std::cerr
    // itself.
    void flushLineLocked() {
        if (line_.find_first_not_of(" \t\r") != std::string::npos && handler_) handler_("RtAudio", line_);
        line_.clear();
    }

    AudioLibraryMessageHandler handler_;
    std::mutex mutex_;
    std::string line_;
};

JACKMessageScope::JACKMessageScope(AudioLibraryMessageHandler handler)
    : lines_(std::make_unique<LineBuffer>(handler)) {
    jackHandler.store(handler);
    jack_set_error_function(&jackMessage);
    jack_set_info_function(&jackMessage);
    // The old buffer is kept for the destructor, which must put it back before lines_ is
    // destroyed.
    previous_ = std::cerr.rdbuf(lines_.get());
}

JACKMessageScope::~JACKMessageScope() {
    std::cerr.rdbuf(previous_);
    jack_set_error_function(&jackToTerminal);
    jack_set_info_function(&jackToTerminal);
    jackHandler.store(nullptr);
}

} // namespace platform
