/*
 * Converts property-list values to XML text and back, and moves that text to and from files.
 * Writing recurses over the value and appends one element per node to a single string, which
 * reaches its path through a temporary file and a rename. Reading runs one cursor forward over the
 * text: element calls itself for nested containers, and the first error ends the parse and is
 * returned through every level. The two directions must stay in step: escaped pairs with the
 * entity decoding in content, and base64 with bytesOfBase64.
 */
#include "platform/foundation/PropertyListSerialization.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace PropertyListSerialization {

namespace {

constexpr const char* kDomain = "PropertyListSerialization";
// A character's position is its six-bit value. Encoding indexes this table and decoding searches
// it, so the order matters to both.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The offset counts bytes from the start of the text, not characters or lines.
Error malformed(const std::string& why, std::size_t at) {
    return Error::withDescription(kDomain, 3840, "The property list is malformed: " + why + " at offset " +
                                                     std::to_string(at));
}

// Appends the value's element at two spaces per depth. Containers call back in with depth + 1, so
// a string inside a root array is indented by two spaces.
void write(const PropertyListValue& value, std::string& out, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                out += indent + "<string>" + escaped(v) + "</string>\n";
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                out += indent + "<integer>" + std::to_string(v) + "</integer>\n";
            } else if constexpr (std::is_same_v<V, double>) {
                out += indent + "<real>" + realText(v) + "</real>\n";
            } else if constexpr (std::is_same_v<V, bool>) {
                out += indent + (v ? "<true/>\n" : "<false/>\n");
            } else if constexpr (std::is_same_v<V, PropertyListArray>) {
                out += indent + "<array>\n";
                for (const auto& item : v) write(item, out, depth + 1);
                out += indent + "</array>\n";
            } else if constexpr (std::is_same_v<V, PropertyListDictionary>) {
                out += indent + "<dict>\n";
                // The dictionary is an ordered map, so keys come out sorted whatever order they
                // were inserted in.
                for (const auto& [key, item] : v) {
                    out += indent + "  <key>" + escaped(key) + "</key>\n";
                    write(item, out, depth + 1);
                }
                out += indent + "</dict>\n";
            } else {
                // Bytes are the one alternative left here; a type added to Storage needs a branch
                // of its own above. The line breaks and indentation around the base64 are harmless
                // because the decoder skips white space.
                out += indent + "<data>\n" + indent + base64(v) + "\n" + indent + "</data>\n";
            }
        },
        value.storage());
}

// A reader over the document text.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::expected<PropertyListValue, Error> document() {
        skipMisc();
        if (!consume("<plist")) return std::unexpected(malformed("no plist element", pos_));
        if (!skipPast(">")) return std::unexpected(malformed("unterminated plist tag", pos_));
        // At least "<plist" and ">" have been consumed, so stepping back two characters stays
        // inside the text. A self-closed plist holds no value and is refused.
        if (text_.substr(pos_ - 2, 2) == "/>") return std::unexpected(malformed("empty plist", pos_));
        skipMisc();
        auto value = element(0);
        if (!value) return value;
        skipMisc();
        // Exactly one value may stand inside plist, so a second element is reported here as a
        // missing closing tag.
        if (!consume("</plist>")) return std::unexpected(malformed("no closing plist", pos_));
        skipMisc();
        if (pos_ != text_.size()) return std::unexpected(malformed("text after the document", pos_));
        return value;
    }

private:
    static constexpr int kMaximumDepth = 256;

    // Moves the cursor only on a match, so callers can try one token after another from the same
    // place.
    bool consume(std::string_view token) {
        if (text_.substr(pos_, token.size()) != token) return false;
        pos_ += token.size();
        return true;
    }
    bool skipPast(std::string_view token) {
        const auto at = text_.find(token, pos_);
        if (at == std::string_view::npos) return false;
        pos_ = at + token.size();
        return true;
    }
    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }
    // White space, comments, the XML declaration and the document type.
    void skipMisc() {
        // Loops because these pieces can follow one another in any number and order. An
        // unterminated one swallows the rest of the text.
        for (;;) {
            skipSpace();
            if (text_.substr(pos_, 4) == "<!--") {
                if (!skipPast("-->")) pos_ = text_.size();
            } else if (text_.substr(pos_, 2) == "<?" || text_.substr(pos_, 9) == "<!DOCTYPE") {
                if (!skipPast(">")) pos_ = text_.size();
            } else {
                return;
            }
        }
    }

    // `<name>` (false with `empty` set for `<name/>`), or nothing.
    std::optional<std::string> openTag(bool& empty) {
        // The cursor may already have moved when this fails, which is why callers save the
        // position beforehand for their error messages.
        if (!consume("<")) return std::nullopt;
        const auto end = text_.find('>', pos_);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view tag = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        // The slash goes first and then the spaces before it, so "<true />" gives the name "true"
        // with empty set. Attributes are not split off; they stay part of the name, which then
        // matches no known element.
        empty = !tag.empty() && tag.back() == '/';
        if (empty) tag.remove_suffix(1);
        while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
        // A closing tag is not an opening one, so a stray "</array>" is refused here.
        if (tag.empty() || tag.front() == '/') return std::nullopt;
        return std::string(tag);
    }

    // The text up to `</name>`, with entities decoded.
    std::expected<std::string, Error> content(const std::string& name) {
        const std::string close = "</" + name + ">";
        const auto end = text_.find(close, pos_);
        if (end == std::string_view::npos) return std::unexpected(malformed("no closing " + name, pos_));
        std::string_view raw = text_.substr(pos_, end - pos_);
        // Leaf elements hold text alone. Any "<" before the closing tag, even that of a comment,
        // is an error.
        if (raw.find('<') != std::string_view::npos) return std::unexpected(malformed("markup inside " + name, pos_));
        pos_ = end + close.size();
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const auto semi = raw.find(';', i);
            if (semi == std::string_view::npos) return std::unexpected(malformed("unterminated entity", pos_));
            const std::string_view entity = raw.substr(i + 1, semi - i - 1);
            if (entity == "amp") out += '&';
            else if (entity == "lt") out += '<';
            else if (entity == "gt") out += '>';
            else if (entity == "quot") out += '"';
            else if (entity == "apos") out += '\'';
            else if (!entity.empty() && entity[0] == '#') {
                // A character reference is decimal or, after "x", hexadecimal: "&#x41;" leaves the
                // digits "41", which is code 65, "A".
                const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
                unsigned code = 0;
                const auto digits = entity.substr(hex ? 2 : 1);
                auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
                // The digits must be used up to the last one, so "&#12z;" fails, as do an empty
                // number, zero and codes above the Unicode range.
                if (ec != std::errc() || p != digits.data() + digits.size() || code == 0 || code > 0x10FFFF)
                    return std::unexpected(malformed("bad character reference", pos_));
                appendUTF8(out, code);
            } else {
                return std::unexpected(malformed("unknown entity", pos_));
            }
            // Continues at the semicolon; the loop's own increment then steps past it.
            i = semi;
        }
        return out;
    }

    // Writes the code as one to four UTF-8 bytes: a lead byte that marks the length, then six bits
    // per following byte. Code 0xE9 takes the two-byte branch and gives 0xC3 0xA9.
    static void appendUTF8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::expected<PropertyListValue, Error> element(int depth) {
        // Bounds the recursion so that deeply nested input ends in an error instead of exhausting
        // the stack. The root value is at depth 0.
        if (depth > kMaximumDepth) return std::unexpected(malformed("nesting too deep", pos_));
        const std::size_t at = pos_;
        bool empty = false;
        auto name = openTag(empty);
        if (!name) return std::unexpected(malformed("expected an element", at));
        if (*name == "true" || *name == "false") {
            // The long form "<true></true>" is accepted too, with nothing between the tags.
            if (!empty && !consume("</" + *name + ">")) return std::unexpected(malformed("unclosed " + *name, pos_));
            return PropertyListValue(*name == "true");
        }
        if (*name == "dict") {
            PropertyListDictionary dict;
            if (empty) return PropertyListValue(std::move(dict));
            // Each round reads one key and its value until the closing tag. A key without a value
            // fails inside element, which finds "</dict>" where an opening tag should be.
            for (;;) {
                skipMisc();
                if (consume("</dict>")) return PropertyListValue(std::move(dict));
                bool emptyKey = false;
                const std::size_t keyAt = pos_;
                auto keyTag = openTag(emptyKey);
                if (!keyTag || *keyTag != "key") return std::unexpected(malformed("expected a key", keyAt));
                std::string key;
                // An empty key element, "<key/>", stands for the empty string and has no text or
                // closing tag to read.
                if (!emptyKey) {
                    auto text = content("key");
                    if (!text) return std::unexpected(text.error());
                    key = std::move(*text);
                }
                skipMisc();
                auto value = element(depth + 1);
                if (!value) return value;
                // When a key occurs twice, the later value replaces the earlier one.
                dict.insert_or_assign(std::move(key), std::move(*value));
            }
        }
        if (*name == "array") {
            PropertyListArray array;
            if (empty) return PropertyListValue(std::move(array));
            for (;;) {
                skipMisc();
                if (consume("</array>")) return PropertyListValue(std::move(array));
                auto value = element(depth + 1);
                if (!value) return value;
                array.push_back(std::move(*value));
            }
        }
        // The remaining elements are leaves, so their text is read before the name is checked. An
        // empty element counts as empty text: fine for a string or data, an error for a number.
        std::string text;
        if (!empty) {
            auto body = content(*name);
            if (!body) return std::unexpected(body.error());
            text = std::move(*body);
        }
        if (*name == "string") return PropertyListValue(std::move(text));
        if (*name == "integer") {
            std::int64_t number = 0;
            std::string_view digits = text;
            while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
            while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
            // from_chars takes a minus sign but no plus, so the plus is removed first: " +42 " is
            // read as 42.
            if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            // Trailing characters and numbers beyond 64 bits are errors; nothing is cut short or
            // clamped.
            if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size())
                return std::unexpected(malformed("bad integer", at));
            return PropertyListValue(number);
        }
        if (*name == "real") {
            double number = 0;
            // Spaces are not trimmed here, unlike for integers, so the text must be the number
            // alone. from_chars ignores the locale, so the decimal point is always ".".
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (text.empty() || ec != std::errc() || p != text.data() + text.size())
                return std::unexpected(malformed("bad real", at));
            return PropertyListValue(number);
        }
        if (*name == "data") {
            auto bytes = bytesOfBase64(text);
            if (!bytes) return std::unexpected(malformed("bad base64", at));
            return PropertyListValue(std::move(*bytes));
        }
        return std::unexpected(malformed("unknown element " + *name, at));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Replaces the same five characters that content turns back. "&" and "<" have to be escaped, or
// the reader would take them for an entity or markup; "a<b" becomes "a&lt;b".
std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// to_chars gives the shortest digits that read back as the same double, which for 1.0 is just "1",
// so ".0" is added. 1e-05 already has an exponent and stays as it is.
std::string realText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0"; // "n": inf and nan stay as they are
    return text;
}

std::string base64(const PropertyListData& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Packs up to three bytes into 24 bits, with zeros for missing ones, and cuts them into
        // four six-bit indexes. The single byte 0x41 gives 16 and 16, then two "=": "QQ==".
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) |
                                (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
    }
    return out;
}

std::optional<PropertyListData> bytesOfBase64(std::string_view text) {
    PropertyListData out;
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        // The search covers 64 characters, which leaves out the table's terminator, so a null byte
        // in the text is refused. Once "=" has been seen, only more "=" or white space may follow.
        const char* found = std::char_traits<char>::find(kBase64, 64, c);
        if (!found || padded) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(found - kBase64);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries six bits, too few for a byte.
    if (count == 1) return std::nullopt;
    // Two characters hold 12 bits, of which the upper 8 are the byte: "QQ" is 1040, and 1040 >> 4
    // is 0x41. Padding is not needed for this.
    if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    // Three characters hold 18 bits: two bytes and two spare bits, which are dropped.
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return out;
}

std::string xmlText(const PropertyListValue& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    write(value, out, 0);
    out += "</plist>\n";
    return out;
}

std::expected<PropertyListValue, Error> propertyListFromXML(std::string_view text) { return Reader(text).document(); }

std::expected<void, Error> writeTextAtomically(const std::string& text, const std::filesystem::path& path) {
    // The temporary file sits in the target's own directory so that the rename stays within one
    // file system. For "a/b.plist" and process 42 it is "a/.b.plist.42.tmp".
    const auto temporary = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Pushes buffered text out now, so that a failed write, such as on a full disk, shows in
        // the stream's state before the old file is replaced.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::unexpected(
                Error::withDescription(kDomain, 513, "The file " + path.string() + " could not be written."));
        }
    }
    std::error_code ec;
    // The stream was closed at the end of the block above, so the complete file is what takes over
    // the path. If the rename fails, the old file stays and the temporary one is removed.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return std::unexpected(
            Error::withDescription(kDomain, 513, "The file " + path.string() + " could not be written."));
    }
    return {};
}

std::expected<void, Error> writeXML(const PropertyListValue& value, const std::filesystem::path& path) {
    return writeTextAtomically(xmlText(value), path);
}

std::expected<PropertyListValue, Error> readXML(const std::filesystem::path& path) {
    // Binary mode keeps the bytes unchanged, so offsets in parse errors match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(Error::withDescription(kDomain, 260, "The file " + path.string() + " could not be read."));
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary string lives until the call returns, which is long enough for the reader's
    // view. An empty file arrives as empty text and fails with "no plist element".
    return propertyListFromXML(text.str());
}

} // namespace PropertyListSerialization
