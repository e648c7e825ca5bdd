// Costs of the FFT and the streaming resampler against their libraries called directly:
// FFTW with the same estimated plans, libswresample (the converter the project resampled
// with before) and libsoxr in variable-rate mode. Items are transforms or output frames.

#include "platform/foundation/FFT.hpp"
#include "platform/foundation/Resampler.hpp"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <soxr.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Complex = platform::FFT::Complex;

// The generator starts from the same seed on each call, so equal lengths give equal data and
// paired benchmarks can be compared on the same input.
std::vector<float> noise(std::size_t n) {
    std::vector<float> v(n);
    std::uint32_t x = 1;
    for (auto& s : v) {
        // Unsigned arithmetic wraps modulo 2^32, which is the modulus of this linear congruential
        // generator.
        x = x * 1664525u + 1013904223u;
        // The top 24 bits are scaled by 2^23 and shifted into [-1, 1). The first value is
        // 1015568748 >> 8 = 3967065, which gives about -0.527. A float holds 24-bit integers
        // exactly, so rounding cannot push the result up to 1.
        s = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// Runs `transform` once per iteration; one item is one transform.
template <typename Transform>
void timeTransforms(benchmark::State& state, Transform transform, const void* result) {
    for (auto _ : state) {
        transform();
        // The pointer is made to escape and memory is then clobbered, so the compiler has to treat
        // the transform's writes as observed and cannot drop them.
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// FFTW's own buffers, an estimated plan made on them by `plan`, filled with noise.
struct DirectPlan {
    // `in` and `out` are declared before `plan` because members are initialised in declaration
    // order and `makePlan` receives both pointers.
    float* in;
    float* out;
    fftwf_plan plan;
    template <typename Plan>
    DirectPlan(std::size_t inFloats, std::size_t outFloats, Plan makePlan)
        : in(fftwf_alloc_real(inFloats)), out(fftwf_alloc_real(outFloats)), plan(makePlan(in, out)) {
        // The noise is written after planning. FFTW may overwrite the arrays while it plans with
        // flags other than FFTW_ESTIMATE, so this order holds if the flag is changed.
        const auto values = noise(inFloats);
        std::memcpy(in, values.data(), inFloats * sizeof(float));
    }
    ~DirectPlan() {
        // The plan refers to both arrays, so it is destroyed before they are freed. Memory from
        // `fftwf_alloc_real` has to go back through `fftwf_free`.
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
};

// `fftwf_complex` is a pair of floats, so bin k lies at floats 2k and 2k + 1 of the array.
fftwf_complex* complexAt(float* p) { return reinterpret_cast<fftwf_complex*>(p); }

void BM_FFTForwardReal(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto fft = platform::FFT::create(n);
    const auto input = noise(n);
    // Setup and allocation stay outside the timed loop; the lambda holds just the transform.
    std::vector<Complex> bins(fft->binCount());
    timeTransforms(state, [&] { fft->forwardReal(input, bins); }, bins.data());
}

void BM_FFTWDirectForwardReal(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    // A real transform of n points yields n/2 + 1 complex bins, which take n + 2 floats: 257 bins
    // and 514 floats for n = 512.
    DirectPlan d(static_cast<std::size_t>(n), static_cast<std::size_t>(n + 2), [n](float* in, float* out) {
        return fftwf_plan_dft_r2c_1d(n, in, complexAt(out), FFTW_ESTIMATE);
    });
    timeTransforms(state, [&] { fftwf_execute(d.plan); }, d.out);
}

void BM_FFTInverseReal(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto fft = platform::FFT::create(n);
    std::vector<Complex> bins(fft->binCount());
    // An untimed forward transform supplies the bins, so the inverse works on the spectrum of a
    // real signal.
    fft->forwardReal(noise(n), bins);
    std::vector<float> output(n);
    timeTransforms(state, [&] { fft->inverseReal(bins, output); }, output.data());
}

// The direct inverse overwrites its bins; each round restores them, as a caller that keeps
// its spectrum would.
void BM_FFTWDirectInverseReal(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const auto binFloats = static_cast<std::size_t>(n + 2);
    DirectPlan d(binFloats, static_cast<std::size_t>(n), [n](float* in, float* out) {
        return fftwf_plan_dft_c2r_1d(n, complexAt(in), out, FFTW_ESTIMATE);
    });
    // Copied after the constructor has filled `in` and before the first execution destroys it.
    const std::vector<float> kept(d.in, d.in + binFloats);
    timeTransforms(state, [&] {
        // This restore is part of the measured time: 514 floats per transform for n = 512.
        std::memcpy(d.in, kept.data(), binFloats * sizeof(float));
        fftwf_execute(d.plan);
    }, d.out);
}

void BM_FFTForwardComplex(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto fft = platform::FFT::create(n);
    // Two floats of noise make one complex value, so the input equals what `DirectPlan` writes for
    // the direct version of the same n.
    const auto values = noise(2 * n);
    const auto* first = reinterpret_cast<const Complex*>(values.data());
    const std::vector<Complex> input(first, first + n);
    std::vector<Complex> output(n);
    timeTransforms(state, [&] { fft->forwardComplex(input, output); }, output.data());
}

void BM_FFTWDirectForwardComplex(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const auto floats = 2 * static_cast<std::size_t>(n);
    DirectPlan d(floats, floats, [n](float* in, float* out) {
        return fftwf_plan_dft_1d(n, complexAt(in), complexAt(out), FFTW_FORWARD, FFTW_ESTIMATE);
    });
    timeTransforms(state, [&] { fftwf_execute(d.plan); }, d.out);
}

// Output frames asked for per round. The input per round follows from it and the rate.
constexpr std::size_t kBlock = 512;
constexpr double kSampleRate = 48000;

// The rate is input frames per output frame. Argument 50 gives 0.5 and consumes 256 frames for a
// block of 512; argument 200 gives 2.0 and consumes 1024.
double benchRate(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 100.0; }

// Streams blocks of kBlock output frames at one rate (range: rate x 100) through the resampler.
void BM_ResamplerStream(benchmark::State& state) {
    const double rate = benchRate(state);
    // The last argument equals the largest rate registered below, 200 / 100.
    auto r = platform::Resampler::create(1, kSampleRate, kSampleRate, kBlock, 2.0);
    r->setRate(rate);
    // Sized for the resampler's maximum, so the count that `inputFramesFor` returns in each round
    // can be read from the same buffer.
    const auto input = noise(r->maximumInputFrames());
    std::vector<float> output(kBlock);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Adds up the frames actually delivered instead of assuming a full block, so the item rate
        // stays correct when a round yields fewer.
        frames += static_cast<std::int64_t>(r->process(in, r->inputFramesFor(kBlock), out, kBlock).outputFrames);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(frames);
}

// libswresample at the fixed rates that give the same ratio (the same rates for ratio 1).
void BM_SwresampleDirectStream(benchmark::State& state) {
    const double rate = benchRate(state);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, 1);
    SwrContext* swr = nullptr;
    // The output settings come before the input settings in this call. For rate 2.0 the output is
    // 24000 Hz and the input 48000 Hz, which consumes two input frames per output frame.
    swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLTP, static_cast<int>(kSampleRate / rate), &layout,
                        AV_SAMPLE_FMT_FLTP, static_cast<int>(kSampleRate), 0, nullptr);
    swr_init(swr);
    const auto frames = static_cast<int>(std::ceil(kBlock * rate));
    const auto input = noise(static_cast<std::size_t>(frames));
    // Twice the block, which leaves room for a round that returns more than 512 frames.
    std::vector<float> output(2 * kBlock);
    // libswresample takes an array of byte pointers, one per plane. With one planar channel, the
    // address of a single pointer serves as that array.
    const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
    auto* out = reinterpret_cast<std::uint8_t*>(output.data());
    std::int64_t made = 0;
    for (auto _ : state) {
        made += swr_convert(swr, &out, static_cast<int>(output.size()), &in, frames);
        benchmark::DoNotOptimize(output.data());
    }
    swr_free(&swr);
    av_channel_layout_uninit(&layout);
    state.SetItemsProcessed(made);
}

// libsoxr in variable-rate mode, as the resampler runs it, without the resampler around it.
void BM_SoxrDirectStream(benchmark::State& state) {
    const double rate = benchRate(state);
    // The `_S` formats are split by channel, so `in` and `out` below are arrays of channel
    // pointers.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    // In variable-rate mode the two rates given here set the largest ratio the instance supports,
    // 2.0 / 1.0. A rate above that in the registrations would need a larger value here.
    soxr_t soxr = soxr_create(2.0, 1.0, 1, nullptr, &io, &quality, nullptr);
    // A slew length of 0 applies the ratio at once instead of gliding to it.
    soxr_set_io_ratio(soxr, rate, 0);
    const auto frames = static_cast<std::size_t>(std::ceil(kBlock * rate));
    const auto input = noise(frames);
    std::vector<float> output(kBlock);
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    std::int64_t made = 0;
    double surplus = 0;
    for (auto _ : state) {
        // Feeds what the block needs minus what earlier rounds took beyond their share. At rate
        // 0.5 the need is 256; if soxr takes all 256, the surplus stays 0 and the next round feeds
        // 256 again.
        const double need = kBlock * rate - surplus;
        const auto feed = need > 0 ? static_cast<std::size_t>(std::ceil(need)) : 0;
        std::size_t used = 0, done = 0;
        soxr_process(soxr, in, feed, &used, out, kBlock, &done);
        // `used` can differ from `feed`, so the balance is kept from what soxr reports as
        // consumed.
        surplus += static_cast<double>(used) - kBlock * rate;
        made += static_cast<std::int64_t>(done);
        benchmark::DoNotOptimize(output.data());
    }
    soxr_delete(soxr);
    state.SetItemsProcessed(made);
}

// The floor of ratio 1: copying the block.
void BM_CopyBlock(benchmark::State& state) {
    const auto input = noise(kBlock);
    std::vector<float> output(kBlock);
    for (auto _ : state) {
        std::memcpy(output.data(), input.data(), kBlock * sizeof(float));
        benchmark::DoNotOptimize(output.data());
        // Without the clobber the compiler could drop repeated copies of unchanged data.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBlock));
}

} // namespace

// Each FFT benchmark runs at the same sizes as its direct FFTW counterpart, so results can be
// compared row by row. Keep the argument lists equal when changing them.
BENCHMARK(BM_FFTForwardReal)->Arg(512)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FFTWDirectForwardReal)->Arg(512)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FFTInverseReal)->Arg(512)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FFTWDirectInverseReal)->Arg(512)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FFTForwardComplex)->Arg(512)->Arg(2048)->Arg(8192);
BENCHMARK(BM_FFTWDirectForwardComplex)->Arg(512)->Arg(2048)->Arg(8192);
// The arguments are rates times 100, decoded by `benchRate`.
BENCHMARK(BM_ResamplerStream)->Arg(50)->Arg(100)->Arg(200);
BENCHMARK(BM_SwresampleDirectStream)->Arg(50)->Arg(100)->Arg(200);
BENCHMARK(BM_SoxrDirectStream)->Arg(50)->Arg(100)->Arg(200);
BENCHMARK(BM_CopyBlock);
