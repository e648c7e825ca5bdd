#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes compact JSON text, the way the platform's JSON encoder does in its default
// settings: no blanks, keys in the order they are written. Strings keep their UTF-8 text
// (a byte that is no part of valid UTF-8 becomes U+FFFD, so the text always parses back);
// 32-bit and 64-bit reals are written in their shortest round-trip form, so a value read
// back is bit-exact. Any thread except the render thread.
class JSONWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The key of the next member of the open object.
    void key(std::string_view name);

    void string(std::string_view value);
    void integer(std::int64_t value);
    void boolean(bool value);
    // Reals that JSON cannot hold (NaN, infinities) are the caller's to replace; writing one
    // writes null.
    void real32(float value);
    void real64(double value);

    // A key and its value in one call.
    void textMember(std::string_view name, std::string_view value) {
        key(name);
        string(value);
    }
    void integerMember(std::string_view name, std::int64_t value) {
        key(name);
        integer(value);
    }
    void booleanMember(std::string_view name, bool value) {
        key(name);
        boolean(value);
    }

    const std::string& text() const noexcept { return text_; }
    std::string take() noexcept { return std::move(text_); }

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);

    std::string text_;
    // One entry per open container: whether it holds a value yet.
    std::vector<bool> hasValue_;
    bool afterKey_ = false;
};

} // namespace platform
