#pragma once

#include "framework/Common/Nodes/Playback/Sampler/VLSFZLoadResult.hpp"
#include "framework/core/Sampler/VLSampleDescriptor.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class VLSampler;

// The pieces both SFZ loaders share: reading the file as UTF-8 text, cutting it into lines and blank-separated
// tokens, applying the opcodes each loader knows by prefix, and loading one sample file (a ".wv" file, or a
// ".wav" or ".aif" file unless a ".wv" sibling exists). Only a small fixed set of opcodes is known; values stay
// in force until set again. A malformed value (no integer in range, no number, no "=") is skipped with a
// logged line. Control thread.
class VLSFZReader {
public:
    // The opcodes a loader may know, each found by the prefix of a token.
    enum class Opcode { global, key, lokey, hikey, pitchKeycenter, lovel, hivel, loopMode, loopStart, loopEnd, sample };
    struct Rule {
        std::string_view prefix;
        Opcode opcode;
    };

    // How a loader reads values.
    struct Dialect {
        std::int32_t minimumInteger;
        std::int32_t maximumInteger;
        bool backslashesAreSlashes; // a sample path's backslashes become slashes
    };

    // The values in force while the file is read.
    struct State {
        std::int32_t rootKey = 60;
        std::int32_t lowKey = 0;
        std::int32_t highKey = 127;
        std::int32_t lowVelocity = 0;
        std::int32_t highVelocity = 127;
        std::string loopMode;
        float loopStart = 0.0f;
        float loopEnd = 0.0f;
        std::string samplePath;
    };

    using LineReader = std::function<void(std::string_view line, State& state, VLSFZLoadResult& result)>;

    // One load into `sampler`: reads the file and hands each trimmed line that is not skipped to `readLine` with
    // the state of the load, the samples loading beside those in force; then stops the voices, rebuilds the key
    // map with the new samples and restarts the voices. A file that cannot be read, or none of whose samples
    // loads, goes to `logFailure` with the reason and leaves the sampler's samples and voices as they were.
    static VLSFZLoadResult load(VLSampler& sampler, const std::filesystem::path& url,
                                const std::function<void(const std::string& reason)>& logFailure,
                                const LineReader& readLine);

    // The whole file as text, or the reason it cannot be read (missing, unreadable, not UTF-8).
    static bool readText(const std::filesystem::path& url, std::string& text, std::string& error);
    // The lines of a text, cut at every newline character (LF, CR, VT, FF, NEL, LS, PS).
    static std::vector<std::string_view> lines(std::string_view text);
    // The line without blanks, tabs and newline characters at either end.
    static std::string_view trim(std::string_view line);
    // The line cut at every blank or tab; consecutive separators give empty tokens.
    static std::vector<std::string_view> tokens(std::string_view text);
    // A trimmed line to skip: empty, or a comment from its start.
    static bool isSkipped(std::string_view trimmed);

    // Applies each token of `tokens` by the first rule whose prefix it begins with; `line` is the whole trimmed
    // line, which a sample opcode takes its path from.
    static void apply(State& state, std::span<const std::string_view> tokens, std::string_view line,
                      std::span<const Rule> rules, const Dialect& dialect);

    // The descriptor of the state's sample: the keys, velocities and loop in force, the root's equal-tempered
    // frequency, the whole sample.
    static VLSampleDescriptor descriptor(const State& state);

    // Loads the state's sample path relative to `base` into `sampler` and notes the outcome in `result`; a file
    // that cannot be opened is logged at error level with `function` as the call site. Paths of any other
    // ending load nothing.
    static void loadSample(VLSampler& sampler, const std::filesystem::path& base, const State& state,
                           VLSFZLoadResult& result, std::string_view function);
};
