/*
 * Reads an SFZ instrument description and loads the samples it names into a VLSampler. load()
 * checks the text, cuts it into lines and hands each trimmed line that is not a comment to the
 * caller's line reader, together with a State that carries opcode values from line to line.
 * apply() folds a line's tokens into that State by the given rules and dialect, and loadSample()
 * turns the State into a descriptor and a file load. Bad opcodes and samples are logged and passed
 * over, so one of them does not end the load. The sampler's running sound is replaced once at
 * least one sample has loaded.
 */
#include "framework/Common/Nodes/Playback/Sampler/VLSFZReader.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <system_error>

namespace {

// The length of the well-formed UTF-8 sequence at `s[i]`, or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the
    // comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    // Range allowed for the second byte; some lead bytes narrow it. E2 82 AC passes as a length of
    // 3, while E0 80 80 fails because E0 needs at least A0 next.
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;  // no overlong forms
        if (b0 == 0xED) high = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (overlong by nature) and F5 upwards cannot start a
        // sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and this test also keeps the reads
    // below within bounds.
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

// The length of the newline character at `s[i]`, or 0.
std::size_t newlineLength(std::string_view s, std::size_t i) {
    // "\r\n" counts as two newlines, so it produces an empty line between two real ones;
    // isSkipped() drops it later.
    const char c = s[i];
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (s.substr(i, 2) == "\xC2\x85") return 2;                                   // NEL
    if (s.substr(i, 3) == "\xE2\x80\xA8" || s.substr(i, 3) == "\xE2\x80\xA9") return 3; // LS, PS
    return 0;
}

bool isTrimmedAway(std::string_view s, std::size_t i) { return s[i] == ' ' || s[i] == '\t' || newlineLength(s, i); }

// The value of a token: the text between its first "=" and its second "=" or its end.
std::optional<std::string_view> valueOf(std::string_view token) {
    // "lokey=60" gives "60". "lokey=" gives an empty value rather than none, which the number
    // parsers then refuse.
    const std::size_t equals = token.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view rest = token.substr(equals + 1);
    return rest.substr(0, rest.find('='));
}

// Takes an optional sign and decimal digits, nothing else: "+60" and "-1" pass, "60.5", "6 0" and
// "" do not. The sign is handled by hand because from_chars accepts no "+". Values beyond 64 bits
// or outside the dialect's limits give none.
std::optional<std::int32_t> integerOf(std::string_view text, const VLSFZReader::Dialect& dialect) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < dialect.minimumInteger || value > dialect.maximumInteger) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<float> numberOf(std::string_view text) {
    // strtof would skip leading white space, and would let an empty text pass as 0, so both are
    // refused first.
    if (text.empty() || text.front() == ' ' || text.front() == '\t' || newlineLength(text, 0)) return std::nullopt;
    // The "C" locale keeps "." as the decimal point whatever locale the process uses. It is made
    // once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    const std::string copy(text);
    if (copy.find('\0') != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const float value = strtof_l(copy.c_str(), &end, cLocale);
    // The whole text must be consumed: "1e3" gives 1000, "12x" gives none.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// The piece of the line after its first "sample=", up to a second one or the end.
std::optional<std::string> samplePathOf(std::string_view line) {
    // Works on the whole line, not on a token, so that a path may contain spaces: "sample=Grand
    // Piano.wav" keeps both words. Anything that follows on the line up to a second marker belongs
    // to the path too.
    constexpr std::string_view kMarker = "sample=";
    const std::size_t at = line.find(kMarker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(at + kMarker.size());
    return std::string(rest.substr(0, rest.find(kMarker)));
}

void logMalformed(std::string_view token, const char* what) {
    VLLogTo(VLLogCategory::fileHandling(), OSLogType::error,
            "SFZ opcode skipped: \"" + std::string(token) + "\" " + what);
}

// Takes the function name as an argument so that an entry can name the caller's choice, even when
// it is written from inside a lambda.
void logAt(std::string_view function, OSLogType type, const std::string& message) {
    VLLogWrite(__FILE__, function, __LINE__, VLLogCategory::general(), type, message);
}

} // namespace

VLSFZLoadResult VLSFZReader::load(VLSampler& sampler, const std::filesystem::path& url,
                                  const std::function<void(const std::string& reason)>& logFailure,
                                  const LineReader& readLine) {
    VLSFZLoadResult result;
    std::string text;
    std::string error;
    // The file and its samples are read beside the samples in force, which keep sounding.
    if (!readText(url, text, error)) {
        logFailure(error + " The sound in force stays.");
        return result;
    }
    result.fileRead = true;
    // Has to precede the first line, since line readers may load samples as they go. From here
    // each path ends in either abandonSampleLoad() or the switch to the new samples.
    sampler.beginSampleLoad();
    // One State serves the whole file, so a value set on one line holds for later lines until it
    // is overwritten or reset.
    State state;
    for (const std::string_view raw : lines(text)) {
        const std::string_view line = trim(raw);
        if (!isSkipped(line)) readLine(line, state, result);
    }
    // Some failed samples do not stop the switch; a file where none loaded does.
    if (result.loaded.empty()) {
        sampler.abandonSampleLoad();
        logFailure("The file \"" + url.filename().string() + "\" names no sample that loads. The sound in force stays.");
        return result;
    }
    // Only now the voices stop and the new samples take over.
    sampler.stopAllVoices();
    // Keep the order: voices stop before the key map is rebuilt and restart after it, so they do
    // not run during the change.
    sampler.buildKeyMap();
    sampler.restartVoices();
    return result;
}

// Fills `text` on success alone; on failure `error` holds a sentence for the log. The whole
// content must be well-formed UTF-8, so a single bad byte rejects the file.
bool VLSFZReader::readText(const std::filesystem::path& url, std::string& text, std::string& error) {
    std::error_code code;
    // Catches folders as well as missing files, and the error code keeps file system failures from
    // throwing.
    if (!std::filesystem::is_regular_file(url, code)) {
        error = "The file \"" + url.filename().string() + "\" couldn't be opened because there is no such file.";
        return false;
    }
    std::ifstream in(url, std::ios::binary);
    std::ostringstream contents;
    if (!in || !(contents << in.rdbuf()) || in.bad()) {
        // An empty file reads as no characters, which the stream reports as a failed copy.
        if (in && std::filesystem::file_size(url, code) == 0 && !code) {
            text.clear();
            return true;
        }
        error = "The file \"" + url.filename().string() + "\" couldn't be opened.";
        return false;
    }
    std::string bytes = std::move(contents).str();
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            error = "The file \"" + url.filename().string() +
                    "\" couldn't be opened because the text encoding of its contents can't be determined.";
            return false;
        }
        i += length;
    }
    text = std::move(bytes);
    return true;
}

// The views point into `text`, which must outlive them. The last piece is added even when empty,
// so there is at least one line: "a\r\nb" gives "a", "" and "b".
std::vector<std::string_view> VLSFZReader::lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = newlineLength(text, i)) {
            result.push_back(text.substr(start, i - start));
            i += n;
            start = i;
        } else {
            ++i;
        }
    }
    result.push_back(text.substr(start));
    return result;
}

std::string_view VLSFZReader::trim(std::string_view line) {
    std::size_t begin = 0;
    while (begin < line.size() && isTrimmedAway(line, begin)) begin += std::max<std::size_t>(1, newlineLength(line, begin));
    std::size_t end = line.size();
    // Trailing separators are single bytes or end a multi-byte newline character.
    while (end > begin) {
        // From the back, the width of a newline is unknown, so one, two and three bytes are tried
        // in turn. A multi-byte newline is removed whole, which leaves no partial character
        // behind.
        if (line[end - 1] == ' ' || line[end - 1] == '\t' || newlineLength(line, end - 1) == 1) {
            --end;
        } else if (end - begin >= 2 && newlineLength(line, end - 2) == 2) {
            end -= 2;
        } else if (end - begin >= 3 && newlineLength(line, end - 3) == 3) {
            end -= 3;
        } else {
            break;
        }
    }
    return line.substr(begin, end - begin);
}

std::vector<std::string_view> VLSFZReader::tokens(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // The loop runs one step past the last character to add the final token. Two separators in a
    // row give an empty token between them: "key=60  lovel=1" makes three.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == '\t') {
            result.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

// Drops a line that begins with "//"; such a mark further along stays part of the line.
bool VLSFZReader::isSkipped(std::string_view trimmed) { return trimmed.empty() || trimmed.starts_with("//"); }

void VLSFZReader::apply(State& state, std::span<const std::string_view> tokens, std::string_view line,
                        std::span<const Rule> rules, const Dialect& dialect) {
    // Tokens apply from left to right, so a later opcode overrides an earlier one. The first rule
    // whose prefix fits wins, so a prefix that is the start of another must come after it in
    // `rules`. Tokens that fit no rule are passed over without a log entry.
    for (const std::string_view token : tokens) {
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const Rule& r) { return token.starts_with(r.prefix); });
        if (rule == rules.end()) continue;
        if (rule->opcode == Opcode::global) {
            // Everything falls back to its default here except the loop mode, which survives the
            // reset.
            const std::string loopMode = state.loopMode;
            state = State();
            state.loopMode = loopMode;
            continue;
        }
        if (rule->opcode == Opcode::sample) {
            // Read from the full line, because the token was cut at the first space of the path.
            std::optional<std::string> path = samplePathOf(line);
            if (!path) {
                logMalformed(token, "stands on a line without \"sample=\"");
                continue;
            }
            // For dialects that ask for it, "Piano\C4.wav" becomes "Piano/C4.wav", a path with a
            // folder on this platform.
            if (dialect.backslashesAreSlashes) std::replace(path->begin(), path->end(), '\\', '/');
            state.samplePath = std::move(*path);
            continue;
        }
        const std::optional<std::string_view> value = valueOf(token);
        if (!value) {
            logMalformed(token, "has no \"=\"");
            continue;
        }
        // The switch just picks the target field. The value is parsed afterwards, so a malformed
        // one leaves the field as it was.
        std::int32_t* integer = nullptr;
        switch (rule->opcode) {
        case Opcode::key:
        case Opcode::lokey: integer = &state.lowKey; break;
        case Opcode::hikey: integer = &state.highKey; break;
        case Opcode::pitchKeycenter: integer = &state.rootKey; break;
        case Opcode::lovel: integer = &state.lowVelocity; break;
        case Opcode::hivel: integer = &state.highVelocity; break;
        // Any text is kept; descriptor() decides what it means.
        case Opcode::loopMode: state.loopMode = std::string(*value); continue;
        case Opcode::loopStart:
        case Opcode::loopEnd: {
            const std::optional<float> number = numberOf(*value);
            if (!number) {
                logMalformed(token, "holds no number");
                continue;
            }
            (rule->opcode == Opcode::loopStart ? state.loopStart : state.loopEnd) = *number;
            continue;
        }
        default: continue;
        }
        const std::optional<std::int32_t> parsed = integerOf(*value, dialect);
        if (!parsed) {
            logMalformed(token, "holds no integer in range");
            continue;
        }
        *integer = *parsed;
        // lowKey is already set through the pointer. key=60 thus gives root, low and high 60, and
        // a later hikey of 64 widens the range to 60 to 64 with the root still at 60.
        if (rule->opcode == Opcode::key) {
            state.rootKey = *parsed;
            state.highKey = *parsed;
        }
    }
}

VLSampleDescriptor VLSFZReader::descriptor(const State& state) {
    VLSampleDescriptor d;
    d.noteNumber = state.rootKey;
    // Equal temperament with note 69 at 440 Hz: 12 notes lower, note 57 gives 220 Hz. It is
    // computed in double and narrowed at the end.
    d.noteFrequency = static_cast<float>(440.0 * std::pow(2.0, (static_cast<double>(state.rootKey) - 69.0) / 12.0));
    d.minimumNoteNumber = state.lowKey;
    d.maximumNoteNumber = state.highKey;
    d.minimumVelocity = state.lowVelocity;
    d.maximumVelocity = state.highVelocity;
    // Looping is off for an unset mode and for "no_loop", and on for any other text.
    d.isLooping = !state.loopMode.empty() && state.loopMode != "no_loop";
    d.loopStartPoint = state.loopStart;
    d.loopEndPoint = state.loopEnd;
    d.startPoint = 0.0f;
    d.endPoint = 0.0f;
    return d;
}

void VLSFZReader::loadSample(VLSampler& sampler, const std::filesystem::path& base, const State& state,
                             VLSFZLoadResult& result, std::string_view function) {
    const std::string& name = state.samplePath;
    // The sample path is appended to the folder as it stands, never taken as a path of its own.
    const auto inBase = [&](const std::string& relative) { return std::filesystem::path(base.string() + "/" + relative); };
    const VLSampleDescriptor descriptor = VLSFZReader::descriptor(state);
    const auto loadCompressed = [&](const std::filesystem::path& file) {
        VLSampleFileDescriptor fileDescriptor;
        fileDescriptor.sampleDescriptor = descriptor;
        const std::string path = file.string();
        // A borrowed pointer: `path` has to stay alive until loadCompressedSampleFile() returns.
        fileDescriptor.path = path.c_str();
        if (sampler.loadCompressedSampleFile(fileDescriptor)) {
            result.loaded.push_back(file);
            return;
        }
        logAt(function, OSLogType::error, "Could not load sample " + path);
        result.failed.push_back(file);
    };
    if (name.ends_with(".wv")) {
        loadCompressed(inBase(name));
        return;
    }
    // The endings are case-sensitive. Any other name, an empty one included, is left out of both
    // `loaded` and `failed`.
    if (!name.ends_with(".aif") && !name.ends_with(".wav")) return;
    // Both endings have four characters, so "C4.wav" gives "C4.wv".
    const std::filesystem::path sibling = inBase(name.substr(0, name.size() - 4) + ".wv");
    std::error_code code;
    // A compressed sibling takes precedence over the named file. If it fails to load, it is
    // recorded as failed and the named file is not tried.
    if (std::filesystem::exists(sibling, code)) {
        loadCompressed(sibling);
        return;
    }
    const std::filesystem::path file = inBase(name);
    auto audioFile = VLAudioFile::forReading(file);
    if (!audioFile) {
        logAt(function, OSLogType::error, "Could not load sample " + file.string() + ": " + audioFile.error().description());
        result.failed.push_back(file);
        return;
    }
    // The first * opens the expected, the second the pointer to the audio file. A false return
    // counts as a failed sample, like a file that does not open.
    if (sampler.loadVLAudioFile(descriptor, **audioFile)) {
        result.loaded.push_back(file);
        return;
    }
    logAt(function, OSLogType::error, "Could not load sample " + file.string() + ": it holds no usable audio");
    result.failed.push_back(file);
}
