// Reading and writing 60 s of stereo audio as float CAF and 16-bit WAV, as a ratio to
// copying the same bytes in memory, and AAC encoding as a multiple of real time.

#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AacFileWriter.hpp"
#include "platform/foundation/FileDirectories.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr AVAudioChannelCount kChannels = 2;
constexpr AVAudioFrameCount kChunk = 4096;
// 44100 * 60 = 2,646,000 frames per channel.
constexpr std::int64_t kFrames = static_cast<std::int64_t>(kRate) * 60;

// One block of signal that writeFile sends again and again. The channel index is added to the
// sine's phase, so the two channels hold different samples.
std::shared_ptr<AVAudioPCMBuffer> chunk() {
    auto b = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(kRate, kChannels), kChunk);
    for (AVAudioChannelCount c = 0; c < kChannels; ++c)
        for (AVAudioFrameCount i = 0; i < kChunk; ++i)
            b->floatChannelData()[c][i] = static_cast<float>(0.5 * std::sin(0.01 * i + c));
    b->setFrameLength(kChunk);
    return b;
}

AVAudioSettings settingsFor(int depth, bool isFloat) {
    return {{AVSampleRateKey, kRate}, {AVNumberOfChannelsKey, static_cast<std::int64_t>(kChannels)},
            {AVLinearPCMBitDepthKey, depth}, {AVLinearPCMIsFloatKey, isFloat}};
}

// Seconds to copy the 60 s of float samples once in memory.
double memoryCopySeconds() {
    // Measured once, at the first call, and kept, so the ratios in one run share the same divisor.
    // The block is 2,646,000 * 2 * 4 = 21,168,000 bytes. Both vectors are filled before the clock
    // starts, and the fastest of five copies is taken so that one disturbed copy does not skew the
    // result.
    static const double seconds = [] {
        const std::size_t bytes = static_cast<std::size_t>(kFrames) * kChannels * sizeof(float);
        std::vector<char> from(bytes, 1), to(bytes);
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    }();
    return seconds;
}

// Writes whole chunks until at least kFrames are done: 646 chunks of 4096 make 2,646,016 frames,
// 16 more than 60 s. The file object is destroyed on return, so whatever its destructor does falls
// within the time that write() measures.
void writeFile(const std::filesystem::path& path, const AVAudioSettings& settings) {
    auto file = AVAudioFile::forWriting(path, settings).value();
    auto b = chunk();
    for (std::int64_t done = 0; done < kFrames; done += kChunk) (void)file->writeFromBuffer(*b);
}

void write(benchmark::State& state, const char* name, int depth, bool isFloat) {
    const auto path = std::filesystem::path(platform::temporaryDirectory()) / name;
    for (auto _ : state) writeFile(path, settingsFor(depth, isFloat));
    // kIsRate divides by the measured time and kInvert turns the result over, leaving time per
    // pass divided by copy time. With a copy of 0.005 s and 10 passes in 1 s: 0.05 / 1, inverted,
    // gives 20.
    state.counters["ratioToMemoryCopy"] = benchmark::Counter(
        memoryCopySeconds() * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove(path);
}

void read(benchmark::State& state, const char* name, int depth, bool isFloat) {
    const auto path = std::filesystem::path(platform::temporaryDirectory()) / name;
    // Written before the timing loop, so only reading is measured. Each pass opens the file and
    // allocates a buffer afresh, and those costs are part of the figure.
    writeFile(path, settingsFor(depth, isFloat));
    for (auto _ : state) {
        auto file = AVAudioFile::forReading(path).value();
        auto b = AVAudioPCMBuffer::create(file->processingFormat(), kChunk);
        while (file->readIntoBuffer(*b) && b->frameLength() > 0) benchmark::DoNotOptimize(b->floatChannelData()[0][0]);
    }
    state.counters["ratioToMemoryCopy"] = benchmark::Counter(
        memoryCopySeconds() * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    std::filesystem::remove(path);
}

// The write and read of a format use the same temporary name. Each removes the file when done, and
// read() makes its own, so neither depends on the other having run.
void BM_WriteFloatCaf(benchmark::State& s) { write(s, "bench.caf", 32, true); }
void BM_ReadFloatCaf(benchmark::State& s) { read(s, "bench.caf", 32, true); }
void BM_WriteInt16Wav(benchmark::State& s) { write(s, "bench.wav", 16, false); }
void BM_ReadInt16Wav(benchmark::State& s) { read(s, "bench.wav", 16, false); }

void BM_AacExport(benchmark::State& state) {
    const double seconds = 10;
    // Ten seconds are 441,000 samples per channel. Both channels carry the same sine, about 440 Hz
    // at this rate.
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<std::size_t>(kRate * seconds)));
    for (std::size_t i = 0; i < channels[0].size(); ++i) channels[0][i] = channels[1][i] = static_cast<float>(0.5 * std::sin(0.0627 * i));
    const auto path = std::filesystem::path(platform::temporaryDirectory()) / "bench.m4a";
    for (auto _ : state) (void)platform::AacFileWriter::write(path, channels, kRate);
    // Seconds of audio encoded per second measured: 20 passes in 4 s give 10 * 20 / 4 = 50.
    state.counters["timesRealTime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove(path);
}

}  // namespace

// The unit affects only how times are printed; the counters are worked out in seconds.
BENCHMARK(BM_WriteFloatCaf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloatCaf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteInt16Wav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadInt16Wav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AacExport)->Unit(benchmark::kMillisecond);
