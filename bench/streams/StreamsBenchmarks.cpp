// The disk streamer's kernel per output sample, playing a stereo WAV file held whole in its
// cache and one streamed from disk while it plays (reference: an interpolated delay-line read
// at 3.0 ns per sample); and the pitch tracker per input sample against a plain loop doing the
// same FFTW transform and peak search per hop. Goal for the tracker: within 2x of the loop.

#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamerDSPKernel.hpp"
#include "platform/soundpipe/sp_ptrack.hpp"

#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <sndfile.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Frames per iteration of the streamer benchmark. Its sample counts are twice this, one for each
// channel.
constexpr std::uint32_t kCycle = 256;

// A stereo float WAV file of `frames` frames in the temporary folder.
std::string writeStereoFile(std::uint32_t frames) {
    // The process number and the length are part of the name, so parallel runs and different sizes
    // do not overwrite each other's file.
    const auto path = (std::filesystem::temp_directory_path() /
                       ("velora-bench-streams-" + std::to_string(getpid()) + "-" + std::to_string(frames) + ".wav"))
                          .string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> samples(2 * std::size_t{frames});
    for (std::uint32_t i = 0; i < frames; ++i) {
        samples[2 * i] = static_cast<float>(std::sin(0.01 * i));
        samples[2 * i + 1] = static_cast<float>(std::sin(0.013 * i));
    }
    // This call counts frames, not single values: each frame takes two floats from the interleaved
    // vector.
    sf_writef_float(file, samples.data(), frames);
    // Closing completes the WAV header, so it has to happen before the kernel loads the file.
    sf_close(file);
    return path;
}

void BM_DiskStreamerPerOutputSample(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    // Benchmark arguments are integers, so the rate arrives in tenths: 7 means 0.7.
    const double rate = static_cast<double>(state.range(1)) / 10.0;
    const std::string path = writeStereoFile(frames);
    VLDiskStreamerDSPKernel kernel;
    kernel.init(2, 44100);
    if (!kernel.loadFile(path)) {
        state.SkipWithError("the file did not load");
        return;
    }
    // The loop stays 1000 frames inside both ends, so playback keeps going however many iterations
    // are run. For the file of 100000 frames it spans 98000, about 383 cycles at rate 1.
    // Everything is set before the start.
    kernel.endPoint.store(static_cast<float>(frames));
    kernel.loopStartPoint.store(1000);
    kernel.loopEndPoint.store(static_cast<float>(frames - 1000));
    kernel.loop.store(true);
    kernel.rate.store(rate);
    kernel.start();
    std::vector<float> left(kCycle), right(kCycle);
    AudioBufferList out;
    out.mNumberBuffers = 2;
    out.mBuffers[0] = {1, kCycle * 4, left.data()};
    out.mBuffers[1] = {1, kCycle * 4, right.data()};
    kernel.setBuffer(&out);
    for (auto _ : state) {
        kernel.process(kCycle, 0);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // The total already contains the iterations, so the counter uses the plain rate flag and not
    // the iteration-invariant one.
    const double samples = static_cast<double>(state.iterations()) * kCycle * 2;
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Reported beside the time because a figure reached while data was missing would not describe
    // full playback.
    state.counters["underrun_frames"] = static_cast<double>(kernel.underrunCount());
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    std::filesystem::remove(path);
}
// 100000 frames sit in the cache whole; 4410000 (100 s) stream from disk while they play.
BENCHMARK(BM_DiskStreamerPerOutputSample)
    ->Args({100000, 10})
    ->Args({100000, 7})
    ->Args({4410000, 10})
    ->ArgNames({"frames", "rate_x10"});

// The second tone is the octave above the first and weaker, and the sum stays below 0.7.
float toneSample(std::size_t i) {
    return static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0) +
                              0.2 * std::sin(2.0 * std::numbers::pi * 880.0 * static_cast<double>(i) / 44100.0));
}

std::vector<float> toneBlock(std::size_t n) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = toneSample(i);
    return samples;
}

void BM_PitchTrackerPerInputSample(benchmark::State& state) {
    const int hop = static_cast<int>(state.range(0));
    sp_data* sp = nullptr;
    sp_create(&sp);
    // The tracker's init reads the sample rate from here, so it is set first.
    sp->sr = 44100;
    sp_ptrack* tracker = nullptr;
    sp_ptrack_create(&tracker);
    // The peak count of 20 matches the number kept by the plain loop below.
    sp_ptrack_init(sp, tracker, hop, 20);
    // Eight hops per iteration, so the work per iteration is the same each time. The block is
    // replayed from its start, which makes the tone's phase jump at the seam.
    const auto input = toneBlock(static_cast<std::size_t>(hop) * 8);
    SPFLOAT frequency = 0, amplitude = 0;
    for (auto _ : state) {
        for (const float x : input) sp_ptrack_compute(sp, tracker, &x, &frequency, &amplitude);
        benchmark::DoNotOptimize(frequency);
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(input.size());
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    // The tracker is destroyed before the shared data it was initialised with.
    sp_ptrack_destroy(&tracker);
    sp_destroy(&sp);
}
BENCHMARK(BM_PitchTrackerPerInputSample)->Arg(512)->Arg(1024)->Arg(4096)->ArgName("hop");

// The plain loop: a circular history, and every hop a Hann-windowed, zero-padded FFTW real
// transform of the last two hops, the bin magnitudes and the 20 strongest local maxima.
void BM_PlainFFTWPeakSearchPerInputSample(benchmark::State& state) {
    const int hop = static_cast<int>(state.range(0));
    // For a hop of 512 the window is 1024, the transform 2048 and the spectrum 1025 bins, since a
    // real transform of n values gives n / 2 + 1.
    const int window = 2 * hop, size = 2 * window, bins = size / 2 + 1;
    float* in = fftwf_alloc_real(static_cast<std::size_t>(size));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<std::size_t>(bins));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE);
    // Only the first half of the array is written later. The zero padding in the second half
    // survives, because this out-of-place real transform leaves its input intact.
    std::memset(in, 0, sizeof(float) * static_cast<std::size_t>(size));
    std::vector<float> history(static_cast<std::size_t>(window)), hann(static_cast<std::size_t>(window));
    // Sampling at half steps makes the window symmetric and keeps its ends just above zero.
    for (int i = 0; i < window; ++i)
        hann[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / window));
    std::vector<float> magnitudes(static_cast<std::size_t>(bins));
    struct Peak {
        int bin;
        float height;
    };
    // Kept in descending order of height; only the first `found` entries belong to the current
    // transform.
    std::vector<Peak> peaks(20);
    const auto input = toneBlock(static_cast<std::size_t>(hop) * 8);
    int write = 0, since = 0, found = 0;
    for (auto _ : state) {
        for (const float x : input) {
            history[static_cast<std::size_t>(write)] = x;
            // After this step `write` points at the oldest sample, so reading from it and wrapping
            // round gives the window in time order. At the first transform with a hop of 512 it is
            // 512: the still empty half comes first, then the new samples.
            write = (write + 1) % window;
            if (++since < hop) continue;
            since = 0;
            for (int i = 0; i < window; ++i)
                in[i] = history[static_cast<std::size_t>((write + i) % window)] * hann[static_cast<std::size_t>(i)];
            fftwf_execute(plan);
            for (int k = 0; k < bins; ++k) magnitudes[static_cast<std::size_t>(k)] = std::hypot(out[k][0], out[k][1]);
            found = 0;
            // Starts above the two lowest bins and stops one short of the last, so both neighbours
            // exist for each tested bin.
            for (int k = 2; k + 1 < bins; ++k) {
                const float m = magnitudes[static_cast<std::size_t>(k)];
                // Greater than the left neighbour but only at least equal to the right one: a
                // plateau such as 1, 3, 3, 1 counts once, at its left edge.
                if (m <= magnitudes[static_cast<std::size_t>(k - 1)] || m < magnitudes[static_cast<std::size_t>(k + 1)])
                    continue;
                // While there is room the new peak takes the next free place. Once the list is
                // full it replaces the weakest, in slot 19, and only if it is higher.
                int at = 19;
                if (found < 20) at = found++;
                else if (m <= peaks[19].height) continue;
                // Shifts lower peaks down until the place is found: inserting 6 into 9, 5, 2 moves
                // 2 and 5 and puts 6 second. Equal heights keep their order.
                while (at > 0 && peaks[static_cast<std::size_t>(at - 1)].height < m) {
                    peaks[static_cast<std::size_t>(at)] = peaks[static_cast<std::size_t>(at - 1)];
                    --at;
                }
                peaks[static_cast<std::size_t>(at)] = {k, m};
            }
        }
        benchmark::DoNotOptimize(peaks.data());
        benchmark::DoNotOptimize(found);
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(input.size());
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    // The plan refers to both arrays, so it goes before them.
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}
// The same hops as for the tracker, so the rows can be compared pair by pair.
BENCHMARK(BM_PlainFFTWPeakSearchPerInputSample)->Arg(512)->Arg(1024)->Arg(4096)->ArgName("hop");

} // namespace
