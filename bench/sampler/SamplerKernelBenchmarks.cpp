// Cost of the sampler kernel per voice and output sample: N voices hold notes on a looped stereo sample while
// three ramped values glide and a MIDI note-on retriggers one held note every cycle, with the filter off and
// on; reported as time per voice-sample, beside the core's own figures in this program. Then the cost of
// decoding a WavPack sample with its conversion to floats, against the library's unpacking alone, per sample.

#include "bench/sampler/SamplerBench.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerBridge.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerDSP.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLWavPackSample.hpp"
#include "tests/framework/Common/Nodes/Playback/Sampler/WavPackFixtures.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace {

using samplerbench::kRate;
// Frames rendered per benchmark iteration. The buffer byte sizes and the voice-sample count are
// derived from it, and the retrigger offset of 128 used below has to stay under it.
constexpr std::uint32_t kFrames = 256;
using P = VLSamplerParameters;

// The kernel is loaded and its notes are started before the timed loop, so only the rendering
// cycles are measured. The voice count must be at least 1, because it is the divisor that picks
// the retriggered note, and small enough that 30 + count - 1 stays a valid MIDI note: 64 voices
// reach note 93.
void kernelVoices(benchmark::State& state, bool filter) {
    const auto voiceCount = static_cast<unsigned>(state.range(0));
    // The descriptor carries only a raw pointer into this vector, so the samples stay in a named
    // local that outlives the kernel instead of in a temporary.
    const std::vector<float> audio = samplerbench::stereoSample();
    VLSamplerDSP kernel(kRate);
    kernel.init(2, kRate);
    doVLSamplerLoadData(&kernel, samplerbench::describeStereo(audio));
    doVLSamplerBuildKeyMap(&kernel);
    kernel.setParameter(P::attackDuration, 0.05f, false);
    kernel.setParameter(P::decayDuration, 2.0f, false);
    kernel.setParameter(P::sustainLevel, 0.7f, false);
    kernel.setParameter(P::filterAttackDuration, 0.5f, false);
    kernel.setParameter(P::filterDecayDuration, 3.0f, false);
    kernel.setParameter(P::filterSustainLevel, 0.3f, false);
    kernel.setParameter(P::filterEnable, filter ? 1.0f : 0.0f, false);
    kernel.setParameter(P::filterResonance, 6.0f, false);
    // Taken as seconds, 0.02 is 960 frames at 48 kHz, or just under four cycles of 256. The
    // targets change every 20 cycles, so the values glide at first and then rest until the next
    // change.
    kernel.setParameter(P::rampDuration, 0.02f, false);
    // Each voice gets a different note, so no note-on here repeats one that is already held.
    for (unsigned i = 0; i < voiceCount; ++i) doVLSamplerPlayNote(&kernel, static_cast<std::uint8_t>(30 + i), 100, 0.0);

    std::vector<float> left(kFrames), right(kFrames);
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, kFrames * 4, left.data()};
    out.mBuffers[1] = {1, kFrames * 4, right.data()};
    kernel.setBuffers(nullptr, &out);
    AudioTimeStamp t{};
    t.mFlags = kAudioTimeStampSampleTimeValid;
    AUMIDIEvent retrigger;
    retrigger.length = 3;
    std::uint64_t cycle = 0;
    for (auto _ : state) {
        // The clearing lies inside the timed loop and is part of the reported cost.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        // True for cycles 0 to 19, false for 20 to 39, and so on: the three targets below flip
        // every 5120 frames, about 107 ms.
        const bool up = (cycle / 20) % 2 == 0;
        kernel.setParameter(P::masterVolume, up ? 1.0f : 0.8f, false);
        kernel.setParameter(P::pitchBend, up ? 0.5f : -0.5f, false);
        kernel.setParameter(P::filterCutoff, up ? 6.0f : 3.0f, false);
        // The event falls in the middle of the cycle: a cycle starting at sample 512 gets it at
        // 640, before its end at 768.
        retrigger.eventSampleTime = static_cast<std::int64_t>(t.mSampleTime) + 128;
        retrigger.data[0] = 0x90;
        // Walks through the held notes in turn: with 16 voices, cycle 17 strikes note 31. The note
        // is already sounding, so the voice count is expected to stay the same.
        retrigger.data[1] = static_cast<std::uint8_t>(30 + cycle % voiceCount);
        retrigger.data[2] = 100;
        kernel.processWithEvents(&t, kFrames, reinterpret_cast<const AURenderEvent*>(&retrigger));
        // The next event time is computed from this clock, so it has to advance by exactly the
        // frames rendered.
        t.mSampleTime += kFrames;
        ++cycle;
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    // The time is divided by the requested voice count, so a run that ended with another number of
    // voices would report a wrong figure.
    if (kernel.sampler.activeVoiceCount() != voiceCount) state.SkipWithError("voices stopped during the run");
    // With 16 voices an iteration counts 4096 voice-samples. The counter flags multiply by the
    // iterations, divide by the time and invert, giving time per voice-sample; a stereo frame
    // counts once.
    const double voiceSamples = static_cast<double>(voiceCount) * kFrames;
    state.counters["perVoiceSample"] =
        benchmark::Counter(voiceSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SamplerKernelFilterOff(benchmark::State& state) { kernelVoices(state, false); }
void BM_SamplerKernelFilterOn(benchmark::State& state) { kernelVoices(state, true); }

// A file removed when the program ends.
struct TemporaryFile {
    std::filesystem::path path;
    ~TemporaryFile() {
        // The overload taking an error code does not throw; an exception leaving this destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// A 16-bit stereo WavPack file of ten seconds of two detuned tones with a little noise.
const std::filesystem::path& wavPackFile() {
    // Written on the first call and shared by both WavPack benchmarks, so the encoding is done
    // once and outside their timed loops.
    static const TemporaryFile file{[] {
        const auto p = std::filesystem::temp_directory_path() / ("sampler-bench-" + std::to_string(::getpid()) + ".wv");
        samplertest::WavPackFixture f;
        f.channels = 2;
        std::uint32_t noise = 1;
        for (int i = 0; i < 441000; ++i) {
            // The generator wraps at 32 bits and starts from a fixed seed, so every run encodes
            // the same data. Its top byte gives noise from -128 to 127: the first step yields
            // 1015568748, whose top byte 60 becomes -68. With the tone's peak of 12000 the sum
            // stays within 16 bits.
            noise = noise * 1664525u + 1013904223u;
            const double t = i / 44100.0;
            const auto n = static_cast<int>(noise >> 24) - 128;
            f.samples.push_back(static_cast<std::int32_t>(12000 * std::sin(2 * std::numbers::pi * 220 * t)) + n);
            f.samples.push_back(static_cast<std::int32_t>(12000 * std::sin(2 * std::numbers::pi * 331 * t)) + n);
        }
        samplertest::writeWavPack(p, f);
        return p;
    }()};
    return file.path;
}

void BM_WavPackUnpackOnly(benchmark::State& state) {
    const std::string path = wavPackFile().string();
    std::vector<std::int32_t> buffer(2 * 441000);
    for (auto _ : state) {
        char error[128];
        // Opening and closing are timed with the unpacking, since the decoder below also starts
        // from a path on every pass.
        WavpackContext* context = WavpackOpenFileInput(path.c_str(), error, OPEN_2CH_MAX, 0);
        // The library counts samples per channel, so asking for 441000 fills all 882000
        // interleaved values of the buffer.
        const std::uint32_t got = WavpackUnpackSamples(context, buffer.data(), 441000);
        WavpackCloseFile(context);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["perSample"] =
        benchmark::Counter(2.0 * 441000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WavPackDecodeWithConversion(benchmark::State& state) {
    const std::string path = wavPackFile().string();
    for (auto _ : state) {
        auto decoded = VLWavPackSample::decode(path.c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["perSample"] =
        benchmark::Counter(2.0 * 441000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SamplerKernelFilterOff)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_SamplerKernelFilterOn)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_WavPackUnpackOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavPackDecodeWithConversion)->Unit(benchmark::kMillisecond);
