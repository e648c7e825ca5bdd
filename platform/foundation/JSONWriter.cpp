/*
 * Builds JSON by appending to one string, placing commas from its own state so that callers need
 * not. Keys, values and opening brackets all go through beforeValue, which looks at the flag of
 * the innermost open container and at whether a key was just written. The caller keeps the order:
 * inside an object a key and then one value, and one end call for each begin.
 */
#include "platform/foundation/JSONWriter.hpp"

#include "platform/foundation/FloatText.hpp"

#include <cmath>

namespace platform {

namespace {

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8SequenceLength(std::string_view text) {
    // The first byte is read at once, so the text must not be empty.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // These bounds apply to the second byte only. They narrow after E0 and F0 to refuse overlong
    // forms, after ED to refuse surrogates and after F4 to refuse code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid, and this test keeps the reads
    // below in bounds.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void appendEscaped(std::string& out, std::string_view text) {
    out += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        if (c >= 0x80) {
            const auto length = utf8SequenceLength(text);
            if (length == 0) {
                out += kReplacement;
                // Only the one bad byte is dropped, so text right after it survives: FF 41 gives
                // the replacement character and then "A".
                text.remove_prefix(1);
            } else {
                out.append(text.substr(0, length));
                text.remove_prefix(length);
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
        text.remove_prefix(1);
    }
    out += '"';
}

}  // namespace

void JSONWriter::beforeValue() {
    // The value after a key takes no comma, because key() has already placed the one that
    // separates the members.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasValue_.empty()) {
        // For 1 and 2 in an array, the first finds the flag false and sets it, and the second
        // finds it true and writes the comma.
        if (hasValue_.back()) text_ += ',';
        hasValue_.back() = true;
    }
}

void JSONWriter::open(char bracket) {
    // This must come before the push, so that the comma and the flag belong to the parent and not
    // to the new container.
    beforeValue();
    text_ += bracket;
    hasValue_.push_back(false);
}

void JSONWriter::close(char bracket) {
    text_ += bracket;
    if (!hasValue_.empty()) hasValue_.pop_back();
}

void JSONWriter::beginObject() { open('{'); }
void JSONWriter::endObject() { close('}'); }
void JSONWriter::beginArray() { open('['); }
void JSONWriter::endArray() { close(']'); }

void JSONWriter::key(std::string_view name) {
    beforeValue();
    appendEscaped(text_, name);
    text_ += ':';
    afterKey_ = true;
}

void JSONWriter::string(std::string_view value) {
    beforeValue();
    appendEscaped(text_, value);
}

void JSONWriter::integer(std::int64_t value) {
    beforeValue();
    text_ += std::to_string(value);
}

void JSONWriter::boolean(bool value) {
    beforeValue();
    text_ += value ? "true" : "false";
}

void JSONWriter::real32(float value) {
    beforeValue();
    text_ += std::isfinite(value) ? describeFloat(value) : "null";
}

void JSONWriter::real64(double value) {
    beforeValue();
    text_ += std::isfinite(value) ? describeDouble(value) : "null";
}

}  // namespace platform
