/*
 * Loads an SFZ file into a sampler by giving the shared reader a rule table, number limits and two
 * callbacks: one logs, the other applies each line it is handed to the running state and loads a
 * sample once a path is known.
 */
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
    const std::filesystem::path base = url.parent_path();
    return VLSFZReader::load(
        sampler, url,
        [](const std::string& reason) {
            VLLogWrite(__FILE__, kFunction, __LINE__, VLLogCategory::general(), OSLogType::info, reason);
        },
        [&](std::string_view line, VLSFZReader::State& state, VLSFZLoadResult& result) {
            VLSFZReader::apply(state, VLSFZReader::tokens(line), line, kRules, kDialect);
            // A line that leaves no sample path loads nothing; its opcodes have at most changed
            // the state.
            if (state.samplePath.empty()) return;
            VLSFZReader::loadSample(sampler, base, state, result, kFunction);
            // Without this the next line, even one with no sample opcode, could find the old path
            // and load the same sample again.
            state.samplePath.clear();
        });
}
