// The Scala scale file reader of VLTuningTable: comment lines beginning with "!", a
// description line, the number of notes, then one pitch per line, in cents (a number with
// a point) or as a ratio (a fraction or a whole number).

#include "framework/Common/Internals/VLTuningTable.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/FloatText.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Plain ASCII comparison, so the answer does not depend on the locale and a negative char is
// simply not a digit.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length in bytes of the line break starting at `p`, or 0: line feed, vertical tab, form
// feed, carriage return, next line (U+0085), line separator (U+2028), paragraph separator
// (U+2029).
std::size_t lineBreakLength(std::string_view text, std::size_t p) {
    // The cast matters where char is signed: a byte such as 0xC2 would otherwise be negative and
    // match none of the constants below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(p);
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        return 1;
    }
    // The size test comes first, so a multi-byte character cut off at the end of the text counts
    // as no break instead of being read past the end.
    if (c == 0xC2 && p + 1 < text.size() && byte(p + 1) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && p + 2 < text.size() && byte(p + 1) == 0x80 && (byte(p + 2) == 0xA8 || byte(p + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

// The pieces are views into `text`, which must outlive them. A carriage return followed by a line
// feed counts as two breaks, so "a\r\nb" gives "a", "" and "b"; frequencies() skips the empty
// piece.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t length = lineBreakLength(text, p);
        if (length == 0) {
            ++p;
            continue;
        }
        lines.push_back(text.substr(start, p - start));
        p += length;
        start = p;
    }
    // The rest after the last break is pushed even when empty, so the result has at least one
    // element.
    lines.push_back(text.substr(start));
    return lines;
}

// Length in bytes of the white-space character at `p` (tab, line breaks and the Unicode
// space separators), or 0.
std::size_t whiteSpaceLength(std::string_view text, std::size_t p) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(p);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        return 1;
    }
    if (c == 0xC2 && p + 1 < text.size() && (byte(p + 1) == 0xA0 || byte(p + 1) == 0x85)) {
        return 2;
    }
    if (p + 2 < text.size()) {
        const unsigned c1 = byte(p + 1), c2 = byte(p + 2);
        if (c == 0xE1 && c1 == 0x9A && c2 == 0x80) return 3; // U+1680
        if (c == 0xE2 && c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) {
            return 3; // U+2000...U+200A, U+2028, U+2029, U+202F
        }
        if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F) return 3; // U+205F
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) return 3; // U+3000
    }
    return 0;
}

// Length in bytes of the white space that ends `text` at its last character.
std::size_t trailingWhiteSpaceLength(std::string_view text) {
    // Tries the last one, two and three bytes and accepts only a character that fills exactly that
    // length. For E2 80 A8 at the end, the single byte A8 and the pair 80 A8 match nothing, and
    // the three bytes together match.
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        const std::size_t p = text.size() - length;
        if (whiteSpaceLength(text, p) == length) {
            return length;
        }
    }
    return 0;
}

// Shortens the view from both ends without copying, so the result points into the caller's text.
// Text that is all white space ends up empty, which is why each loop tests for that before looking
// at a byte.
std::string_view trim(std::string_view text) {
    std::size_t length = 0;
    while (!text.empty() && (length = whiteSpaceLength(text, 0)) != 0) {
        text.remove_prefix(length);
    }
    while (!text.empty() && (length = trailingWhiteSpaceLength(text)) != 0) {
        text.remove_suffix(length);
    }
    return text;
}

// The number at the start of a line, by the first alternative that matches:
// digits/digits, -digits.digits, -.digits, -digits., -digits (each minus optional).
std::optional<std::string_view> matchNumber(std::string_view line) {
    // Counts the digits from `p` on. A `p` at or past the end gives 0, so the callers below may
    // pass the position after a slash or point without checking it.
    const auto digitsAt = [&](std::size_t p) {
        std::size_t q = p;
        while (q < line.size() && isDigit(line[q])) {
            ++q;
        }
        return q - p;
    };
    const std::size_t numerator = digitsAt(0);
    // Needs digits on both sides of the slash. "3/2 fifth" gives "3/2", while "3/" falls through
    // and gives "3". No sign is taken here, so "-3/2" ends up as "-3", which frequencies() then
    // refuses.
    if (numerator > 0 && numerator < line.size() && line[numerator] == '/') {
        const std::size_t denominator = digitsAt(numerator + 1);
        if (denominator > 0) {
            return line.substr(0, numerator + 1 + denominator);
        }
    }
    const std::size_t sign = (!line.empty() && line[0] == '-') ? 1 : 0;
    const std::size_t whole = digitsAt(sign);
    const bool pointAfterWhole = whole > 0 && sign + whole < line.size() && line[sign + whole] == '.';
    if (pointAfterWhole) {
        const std::size_t fraction = digitsAt(sign + whole + 1);
        if (fraction > 0) {
            return line.substr(0, sign + whole + 1 + fraction);
        }
    }
    // Reached with a match only when no digit stands before the point, as in ".5" or "-.5".
    if (sign < line.size() && line[sign] == '.') {
        const std::size_t fraction = digitsAt(sign + 1);
        if (fraction > 0) {
            return line.substr(0, sign + 1 + fraction);
        }
    }
    // Tried after the longer form with a fraction has failed. The point is kept in the match
    // because it is what makes frequencies() read "408." as cents and not as the ratio 408.
    if (pointAfterWhole) {
        return line.substr(0, sign + whole + 1);
    }
    if (whole > 0) {
        return line.substr(0, sign + whole);
    }
    return std::nullopt;
}

// A whole line as a signed 64-bit decimal integer: an optional sign and digits only.
std::optional<std::int64_t> readWholeInteger(std::string_view text) {
    // std::from_chars accepts a minus but no plus, so the plus is removed by hand. Without the
    // second test "+-5" would then pass as -5.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12" is a number, but "12 notes" stops at the space and
    // gives none, as does a value outside 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Reads one side of a ratio. matchNumber() has already ensured that the text is digits only, so
// for such text the one way to fail is a value above the 64-bit signed range.
std::optional<std::int64_t> readDigits(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A value in cents as matched by the number pattern; one too large for a double reads
// as infinity, one too small as 0.
double readCents(std::string_view text) {
    double value = 0;
    const std::errc error = std::from_chars(text.data(), text.data() + text.size(), value).ec;
    // std::from_chars reports overflow and underflow by the same code and leaves `value`
    // untouched. The matched text has no exponent, so a nonzero digit before the point means too
    // large, and none there means too small.
    if (error == std::errc::result_out_of_range) {
        const std::size_t point = text.find('.');
        const std::string_view whole = text.substr(0, point);
        const bool large = whole.find_first_of("123456789") != std::string_view::npos;
        const bool negative = !text.empty() && text[0] == '-';
        if (!large) {
            return 0.0;
        }
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

// Builds the text for the log line at the end of frequencies(); an empty list gives "[]".
std::string describeList(const std::vector<double>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += platform::describeDouble(values[i]);
    }
    return text + "]";
}

// Decodes each character to its code point, since the bit patterns alone would let some forbidden
// sequences through. Empty input is valid.
bool isValidUTF8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) with no lead byte before it, or a byte from 0xF8
            // up, cannot start a character.
            return false;
        }
        // Must precede the loop below, which reads `length` - 1 further bytes without testing the
        // end.
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 2 && codePoint < 0x80) || (length == 3 && codePoint < 0x800) ||
                              (length == 4 && codePoint < 0x10000);
        // Refuses a longer form than needed (C0 80 decodes to 0), values past the Unicode range
        // (F4 90 80 80 decodes to 0x110000) and surrogates (ED A0 80 decodes to 0xD800).
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Why the last text this thread read was refused, for the line that names its file.
thread_local std::string refusal;

// Returns the empty result itself, so frequencies() can log, record the reason and leave in one
// statement. The reason stays in `refusal` for scalaFile(), which reads it on the same thread and
// so needs no lock.
std::optional<std::vector<double>> giveUp(std::string reason) {
    VLLog("FATAL ERROR: cannot parse Scala file");
    refusal = std::move(reason);
    return std::nullopt;
}

} // namespace

// No text gives no result, whereas text made only of white space gives an empty string.
std::optional<std::string> VLTuningTable::stringTrimmedForLeadingAndTrailingWhiteSpacesFromString(
    std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return std::string(trim(*text));
}

std::optional<std::vector<double>> VLTuningTable::frequencies(std::optional<std::string_view> fromScalaString) {
    if (!fromScalaString) {
        return std::nullopt;
    }
    std::vector<double> result{1.0};
    bool descriptionSeen = false;
    bool countRead = false;
    std::int64_t count = 1;

    for (const std::string_view rawLine : splitLines(*fromScalaString)) {
        const std::string_view line = trim(rawLine);
        // Tested on the trimmed line, so an indented "!" also marks a comment.
        if (line.empty() || line.front() == '!') {
            continue;
        }
        if (!descriptionSeen) {
            descriptionSeen = true;
            continue;
        }
        if (!countRead) {
            if (const auto noteCount = readWholeInteger(line)) {
                if (*noteCount == 0 || *noteCount > 127) {
                    VLLog("ERROR: number of notes in scala file: " + std::to_string(*noteCount));
                    return giveUp("the number of notes " + std::to_string(*noteCount) + " is not 1 to 127");
                }
                count = *noteCount;
                // From here on a whole number is a pitch: a later line "3" means the ratio 3/1.
                countRead = true;
                continue;
            }
        }

        const auto entries = static_cast<std::int64_t>(result.size());
        // The count serves only this message. `entries` includes the leading 1.0, and pitches
        // beyond the count are still added.
        if (count < entries) {
            VLLog("actual frequency cont: " + std::to_string(entries) +
                      " > frequency count: " + std::to_string(count));
        }
        const std::optional<std::string_view> number = matchNumber(line);
        // A line with no number at its start costs only that line; the read goes on, unlike with
        // an invalid ratio below.
        if (!number) {
            VLLog("ERROR: error parsing: " + std::string(line));
            continue;
        }
        const std::string matched(*number);
        // A match never holds both a point and a slash, so this one test separates cents from
        // ratios.
        if (number->find('.') != std::string_view::npos) {
            const double cents = readCents(*number);
            // Zero cents is the unison, already in the list as 1.0. A value too small for a double
            // also arrives here as 0.
            if (cents != 0.0) {
                // An octave is 1200 cents, so 600.0 gives 2 to the power 0.5, about 1.4142. The
                // sign is dropped: -600.0 gives the same.
                result.push_back(std::pow(2.0, std::fabs(cents) / 1200.0));
            }
        } else if (const std::size_t slash = number->find('/'); slash != std::string_view::npos) {
            const auto denominator = readDigits(number->substr(slash + 1));
            // Ends the whole read, not just this line. The test must come before the division
            // below.
            if (!denominator || *denominator == 0) {
                VLLog("ERROR: invalid ratio: " + matched);
                return giveUp("the ratio " + matched + " is invalid");
            }
            const std::int64_t numerator = readDigits(number->substr(0, slash)).value_or(0);
            const double ratio = static_cast<double>(numerator) / static_cast<double>(*denominator);
            // Compares the quotient, not the text, so 4/2 is left out just as 2/1 is.
            if (ratio != 1.0 && ratio != 2.0) {
                result.push_back(ratio);
            }
        } else {
            const auto whole = readWholeInteger(*number);
            // The match is an optional minus and digits, so only a value outside 64 bits gets
            // here, and its line is skipped.
            if (!whole) {
                continue;
            }
            if (*whole <= 0) {
                VLLog("ERROR: invalid ratio: " + matched);
                return giveUp("the ratio " + matched + " is invalid");
            }
            if (*whole != 1 && *whole != 2) {
                result.push_back(static_cast<double>(*whole));
            }
        }
    }
    VLLog("frequencies: " + describeList(result));
    return result;
}

// Reads the whole file, checks its encoding, parses it with frequencies() and hands the ratios to
// tuningTable(), whose result is returned. Every failure before that call returns none with the
// table untouched.
std::optional<int> VLTuningTable::scalaFile(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // folder, and opening the stream then decides.
    const bool isFolder = std::filesystem::is_directory(path, error);
    std::ifstream file(path, std::ios::binary);
    std::string bytes;
    // A folder opens as a stream that reads nothing; it is not a file that can be read.
    bool readable = !isFolder && file.is_open();
    if (readable) {
        std::ostringstream buffer;
        buffer << file.rdbuf();
        // Only the bad bits are tested. Streaming an empty file sets the fail bit of `buffer`, and
        // testing that too would report an empty file as unreadable.
        readable = !file.bad() && !buffer.bad();
        bytes = std::move(buffer).str();
    }
    if (!readable || !isValidUTF8(bytes)) {
        VLLog("can't read filePath: " + path + ": " +
              (isFolder ? "it is a folder" : !readable ? "it cannot be read" : "it is not UTF-8 text") +
              "; the tuning table is unchanged");
        return std::nullopt;
    }
    // A view into `bytes`, which must stay unchanged until frequencies() has returned.
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF")) {
        // A byte-order mark is not part of the first line.
        text.remove_prefix(3);
    }
    // Cleared so that a reason left by an earlier read on this thread cannot appear in the message
    // below.
    refusal.clear();
    const std::optional<std::vector<double>> ratios = frequencies(text);
    if (!ratios) {
        VLLog("ERROR: refused the Scala file " + path + ": " + refusal + "; the tuning table is unchanged");
        return std::nullopt;
    }
    return tuningTable(*ratios);
}
