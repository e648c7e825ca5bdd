// The framework's SFZ loader of `VLSampler`: keys on "<group>" lines, velocities, loop and sample on
// "<region>" lines, one sample loaded per region.

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSFZReader.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSampler.hpp"
#include "platform/foundation/FloatText.hpp"

namespace {

using Rule = VLSFZReader::Rule;
using Opcode = VLSFZReader::Opcode;

// Only these four opcodes are looked up on a group line, so a velocity or sample opcode written
// there has no rule to match it.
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
// Named by hand because the messages are written from inside lambdas, where the compiler's own
// function name would be that of the call operator.
constexpr std::string_view kFunction = "loadSFZ(url:)";

// The caller passes its own line number, since the line macro expanded in here would report this
// helper for every message.
void logInfo(int line, const std::string& message) {
    VLLogWrite(__FILE__, kFunction, line, VLLogCategory::general(), OSLogType::info, message);
}

} // namespace

VLSFZLoadResult VLSampler::loadSFZ(const std::filesystem::path& url) {
    const std::filesystem::path base = url.parent_path();
    return VLSFZReader::load(
        *this, url, [](const std::string& reason) { logInfo(__LINE__, "Could not load SFZ: " + reason); },
        [&](std::string_view line, VLSFZReader::State& state, VLSFZLoadResult& result) {
            if (line.starts_with(kGroup)) {
                // Cutting the header off first lets an opcode follow it without a space:
                // "<group>lokey=36" leaves "lokey=36". The state arrives by reference from the
                // reader, so it outlives this call and a later region line can use keys set here.
                VLSFZReader::apply(state, VLSFZReader::tokens(line.substr(kGroup.size())), line, kGroupRules, kDialect);
                return;
            }
            // Any other line is dropped, including opcodes on lines of their own below a header;
            // they count only on the header's line.
            if (!line.starts_with(kRegion)) return;
            VLSFZReader::apply(state, VLSFZReader::tokens(line.substr(kRegion.size())), line, kRegionRules, kDialect);
            // The sample path stays: a region without one loads the last region's file again.
            if (state.samplePath.empty()) return;
            // This descriptor feeds the log message alone; the load below is given the state
            // itself.
            const VLSampleDescriptor d = VLSFZReader::descriptor(state);
            logInfo(__LINE__, "load " + std::to_string(d.noteNumber) + " " + platform::describeFloat(d.noteFrequency) +
                                  " NN range " + std::to_string(d.minimumNoteNumber) + "-" +
                                  std::to_string(d.maximumNoteNumber) + " vel " + std::to_string(d.minimumVelocity) +
                                  "-" + std::to_string(d.maximumVelocity) + " " + state.samplePath);
            VLSFZReader::loadSample(*this, base, state, result, kFunction);
        });
}

// The sample base becomes the parent of the joined path, so "kits" with "a/b.sfz" looks in
// "kits/a". An absolute file name replaces the path altogether.
VLSFZLoadResult VLSampler::loadSFZ(const std::filesystem::path& path, const std::string& fileName) {
    return loadSFZ(path / fileName);
}
