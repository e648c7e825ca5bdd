// The framework's SFZ loader of `VLSampler`: keys on "<group>" lines, velocities, loop and sample on
// "<region>" lines, one sample loaded per region.

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSFZReader.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"
#include "platform/foundation/FloatText.hpp"

namespace {

using Rule = VLSFZReader::Rule;
using Opcode = VLSFZReader::Opcode;

constexpr Rule kGroupRules[] = {
    {"key=", Opcode::key},
    {"lokey", Opcode::lokey},
    {"hikey", Opcode::hikey},
    {"pitch_keycenter", Opcode::pitchKeycenter},
};

constexpr Rule kRegionRules[] = {
    {"lovel", Opcode::lovel},         {"hivel", Opcode::hivel},     {"loop_mode", Opcode::loopMode},
    {"loop_start", Opcode::loopStart}, {"loop_end", Opcode::loopEnd}, {"sample", Opcode::sample},
};

// Keys and velocities are 8-bit unsigned values; sample paths keep their backslashes.
constexpr VLSFZReader::Dialect kDialect = {0, 255, false};

constexpr std::string_view kGroup = "<group>";
constexpr std::string_view kRegion = "<region>";

} // namespace

VLSFZLoadResult VLSampler::loadSFZ(const std::filesystem::path& url) {
    VLSFZLoadResult result;
    stopAllVoices();
    unloadAllSamples();
    const std::filesystem::path base = url.parent_path();
    std::string text;
    std::string error;
    if (!VLSFZReader::readText(url, text, error)) {
        VLLog("Could not load SFZ: " + error);
    } else {
        result.fileRead = true;
        VLSFZReader::State state;
        for (const std::string_view raw : VLSFZReader::lines(text)) {
            const std::string_view line = VLSFZReader::trim(raw);
            if (VLSFZReader::isSkipped(line)) continue;
            if (line.starts_with(kGroup)) {
                const auto tokens = VLSFZReader::tokens(line.substr(kGroup.size()));
                VLSFZReader::apply(state, tokens, line, kGroupRules, kDialect);
            } else if (line.starts_with(kRegion)) {
                const auto tokens = VLSFZReader::tokens(line.substr(kRegion.size()));
                VLSFZReader::apply(state, tokens, line, kRegionRules, kDialect);
                if (state.samplePath.empty()) continue;
                const VLSampleDescriptor d = VLSFZReader::descriptor(state);
                VLLog("load " + std::to_string(d.noteNumber) + " " + platform::describeFloat(d.noteFrequency) +
                      " NN range " + std::to_string(d.minimumNoteNumber) + "-" + std::to_string(d.maximumNoteNumber) +
                      " vel " + std::to_string(d.minimumVelocity) + "-" + std::to_string(d.maximumVelocity) + " " +
                      state.samplePath);
                VLSFZReader::loadSample(*this, base, state, result, __func__);
            }
        }
    }
    buildKeyMap();
    restartVoices();
    return result;
}

VLSFZLoadResult VLSampler::loadSFZ(const std::filesystem::path& path, const std::string& fileName) {
    return loadSFZ(path / fileName);
}
