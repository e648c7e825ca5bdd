// The converter's PCM path against copying the frames with libsndfile directly, and the
// convolution and vocoder kernels per stereo frame against loops of the same transforms.

#include "../KernelBench.hpp"
#include "framework/Common/Internals/VLConverter.hpp"
#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolutionDSP.hpp"
#include "framework/Common/Nodes/Playback/PhaseLockedVocoder/VLPhaseLockedVocoderDSP.hpp"
#include "platform/avfaudio/SoundFile.hpp"
#include "platform/foundation/FFT.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SoundFile;

constexpr std::int64_t kFileFrames = 441000;  // ten seconds of stereo at 44.1 kHz

const fs::path& sourceFile() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()) + ".wav");
        SoundFile::Description d;
        d.container = SoundFile::Container::wav;
        d.encoding = SoundFile::Encoding::int16;
        d.sampleRate = 44100;
        d.channelCount = 2;
        auto file = SoundFile::create(p, d);
        std::vector<float> samples(static_cast<std::size_t>(kFileFrames) * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.001f * static_cast<float>(i));
        (void)(*file)->writeInterleaved(samples.data(), kFileFrames);
        (void)(*file)->close();
        std::atexit([] { fs::remove(fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()) + ".wav")); });
        return p;
    }();
    return path;
}

void BM_ConverterPcmWavToAiff(benchmark::State& state) {
    const fs::path out = fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()) + ".aif");
    for (auto _ : state) {
        bool ok = false;
        VLConverter::create(sourceFile(), out)->start([&](std::optional<Error> e) { ok = !e; });
        if (!ok) state.SkipWithError("conversion failed");
    }
    fs::remove(out);
    state.SetItemsProcessed(state.iterations() * kFileFrames);
}
BENCHMARK(BM_ConverterPcmWavToAiff)->Unit(benchmark::kMillisecond);

// The same frames read and written with libsndfile directly, in blocks of the converter's size.
void BM_SndfileCopyWavToAiff(benchmark::State& state) {
    const fs::path out = fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()) + "-direct.aif");
    std::vector<float> block(8192 * 2);
    for (auto _ : state) {
        auto in = SoundFile::openForReading(sourceFile());
        SoundFile::Description d = (*in)->description();
        d.container = SoundFile::Container::aiff;
        d.bigEndian = true;
        auto file = SoundFile::create(out, d);
        for (;;) {
            auto got = (*in)->readInterleaved(block.data(), 8192);
            if (!got || *got == 0) break;
            (void)(*file)->writeInterleaved(block.data(), *got);
        }
        (void)(*file)->close();
    }
    fs::remove(out);
    state.SetItemsProcessed(state.iterations() * kFileFrames);
}
BENCHMARK(BM_SndfileCopyWavToAiff)->Unit(benchmark::kMillisecond);

float* response(std::size_t frames) {
    auto* buffer = static_cast<float*>(std::malloc(frames * sizeof(float)));
    for (std::size_t i = 0; i < frames; ++i)
        buffer[i] = std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(frames)) *
                    std::sin(0.37f * static_cast<float>(i));
    return buffer;
}

// A 2 s response at the partition length of the argument.
void BM_ConvolutionKernel(benchmark::State& state) {
    auto kernel = std::unique_ptr<VLConvolutionDSP>(static_cast<VLConvolutionDSP*>(createConvolutionDSP(2, 44100)));
    kernel->setPartitionLength(static_cast<std::int32_t>(state.range(0)));
    kernel->setUpTable(response(88200), 88200);
    kernel->initConvolutionEngine();
    benchkit::runKernel(state, *kernel);
}
BENCHMARK(BM_ConvolutionKernel)->Arg(256)->Arg(2048);

// The same work as plain loops: per channel and block one forward and one inverse transform
// of twice the partition and a multiply-add over every partition's spectrum.
void BM_ConvolutionTransformLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::size_t partitions = (88200 + n - 1) / n;
    auto fft = platform::FFT::create(2 * n);
    const std::size_t bins = fft->binCount();
    std::vector<std::complex<float>> h(partitions * bins, {0.1f, 0.2f}), x(partitions * bins, {0.3f, 0.1f}), sum(bins);
    std::vector<float> window(2 * n, 0.25f), result(2 * n);
    std::size_t frames = 0;
    for (auto _ : state) {
        for (int channel = 0; channel < 2; ++channel) {
            fft->forwardReal(window, std::span(x.data(), bins));
            std::fill(sum.begin(), sum.end(), std::complex<float>{});
            for (std::size_t k = 0; k < partitions; ++k)
                for (std::size_t b = 0; b < bins; ++b) sum[b] += x[k * bins + b] * h[k * bins + b];
            fft->inverseReal(sum, result);
            benchmark::DoNotOptimize(result.data());
        }
        frames += n;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_ConvolutionTransformLoop)->Arg(256)->Arg(2048);

// The vocoder at window 2048 per stereo frame, its position moving at real time.
void BM_VocoderKernel(benchmark::State& state) {
    auto kernel = std::unique_ptr<VLPhaseLockedVocoderDSP>(
        static_cast<VLPhaseLockedVocoderDSP*>(createPhaseLockedVocoderDSP(2, 44100)));
    kernel->setUpTable(response(441000), 441000);
    kernel->start();
    kernel->setParameter(VLPhaseLockedVocoderParameters::amplitude, 1.0f, true);
    kernel->setParameter(VLPhaseLockedVocoderParameters::position, 1.0f, true);
    benchkit::runKernel(state, *kernel);
}
BENCHMARK(BM_VocoderKernel);

// The vocoder's arithmetic as a plain loop: per hop of 512 frames two Hann-windowed frames
// transformed, magnitude and phase of every bin, one output bin per bin from its magnitude and
// phase, the inverse transform and a windowed overlap-add.
void BM_VocoderTransformLoop(benchmark::State& state) {
    constexpr std::size_t n = 2048;
    auto fft = platform::FFT::create(n);
    const std::size_t bins = fft->binCount();
    std::vector<float> table(n * 4, 0.1f), hann(n, 0.5f), frame(n), out(n), accumulator(n), magnitude(bins), angle(bins);
    std::vector<std::complex<float>> a(bins), b(bins);
    std::size_t frames = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) frame[i] = table[i + 512] * hann[i];
        fft->forwardReal(frame, a);
        for (std::size_t i = 0; i < n; ++i) frame[i] = table[i] * hann[i];
        fft->forwardReal(frame, b);
        for (std::size_t k = 0; k < bins; ++k) {
            magnitude[k] = std::abs(a[k]);
            angle[k] = std::arg(a[k]);
        }
        for (std::size_t k = 0; k < bins; ++k) a[k] = std::polar(magnitude[k], angle[k] - std::arg(b[k]));
        fft->inverseReal(a, out);
        std::copy(accumulator.begin() + 512, accumulator.end(), accumulator.begin());
        for (std::size_t i = 0; i < n; ++i) accumulator[i] += out[i] * hann[i];
        benchmark::DoNotOptimize(accumulator.data());
        frames += 512;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_VocoderTransformLoop);

}  // namespace
