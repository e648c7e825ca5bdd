#include "app/Audio/SFZInstrumentLoader.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSFZReader.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"

#include <cstdint>
#include <limits>

namespace {

using Rule = VLSFZReader::Rule;
using Opcode = VLSFZReader::Opcode;

constexpr Rule kRules[] = {
    {"<global>", Opcode::global},  {"key=", Opcode::key},          {"lokey", Opcode::lokey},
    {"hikey", Opcode::hikey},      {"pitch_keycenter", Opcode::pitchKeycenter},
    {"lovel", Opcode::lovel},      {"hivel", Opcode::hivel},       {"loop_mode", Opcode::loopMode},
    {"loop_start", Opcode::loopStart}, {"loop_end", Opcode::loopEnd}, {"sample", Opcode::sample},
};

constexpr VLSFZReader::Dialect kDialect = {std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max(), true};

constexpr std::string_view kFunction = "loadSFZAndFixBackslash(url:)";

} // namespace

VLSFZLoadResult loadSFZAndFixBackslash(VLSampler& sampler, const std::filesystem::path& url) {
    VLSFZLoadResult result;
    sampler.stopAllVoices();
    sampler.unloadAllSamples();
    const std::filesystem::path base = url.parent_path();
    std::string text;
    std::string error;
    if (!VLSFZReader::readText(url, text, error)) {
        VLLogWrite(__FILE__, kFunction, __LINE__, VLLogCategory::general(), OSLogType::info, error);
    } else {
        result.fileRead = true;
        VLSFZReader::State state;
        for (const std::string_view raw : VLSFZReader::lines(text)) {
            const std::string_view line = VLSFZReader::trim(raw);
            if (VLSFZReader::isSkipped(line)) continue;
            VLSFZReader::apply(state, VLSFZReader::tokens(line), line, kRules, kDialect);
            if (state.samplePath.empty()) continue;
            VLSFZReader::loadSample(sampler, base, state, result, kFunction);
            state.samplePath.clear();
        }
    }
    sampler.buildKeyMap();
    sampler.restartVoices();
    return result;
}
