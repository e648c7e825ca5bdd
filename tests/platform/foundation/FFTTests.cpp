/*
 * Compares the FFT wrapper with a slow direct DFT in double precision and checks its rules for
 * sizes, buffers and memory. The forward transform uses the exponent sign -1 and the inverse +1,
 * and neither scales its result. Real transforms work on binCount() bins, the first half of the
 * spectrum plus one. Seeded generators keep the inputs the same from run to run, and the last test
 * repeats the transforms under the render thread's ban on heap use.
 */
#include "platform/foundation/FFT.hpp"

#include "LibraryAllocationWatch.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using platform::FFT;
using Complex = FFT::Complex;

// Direct DFT in double precision: X[k] = sum x[j] e^(sign 2 pi i jk / n), no scaling.
std::vector<std::complex<double>> directDFT(const std::vector<std::complex<double>>& x, int sign) {
    // The work grows with the square of n: at 4096 it is about 16.8 million products a call, and
    // the comparison test makes four calls per size.
    const std::size_t n = x.size();
    std::vector<std::complex<double>> twiddle(n);
    for (std::size_t m = 0; m < n; ++m)
        twiddle[m] = std::polar(1.0, sign * 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n));
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        // The factors repeat after n steps, so the product is folded back into the table: for n =
        // 16, j = 5 and k = 7, 35 becomes 3. This also spares computing angles of many turns,
        // which would lose precision.
        for (std::size_t j = 0; j < n; ++j) sum += x[j] * twiddle[(j * k) % n];
        out[k] = sum;
    }
    return out;
}

std::vector<Complex> randomComplex(std::size_t n, std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<Complex> v(n);
    for (auto& c : v) c = {d(rng), d(rng)};
    return v;
}

std::vector<std::complex<double>> widened(const std::vector<Complex>& v) {
    return {v.begin(), v.end()};
}

// Largest difference, relative to the largest expected magnitude.
template <typename Got>
double relativeError(const Got& got, const std::vector<std::complex<double>>& expected) {
    // The error is divided by the largest expected value, not bin by bin, so a bin near zero
    // cannot blow up the ratio. With a largest value of 10, a difference of 0.0001 gives 1e-5. The
    // expected values must not all be zero, and got needs at least as many entries.
    double error = 0, scale = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        error = std::max(error, std::abs(std::complex<double>(got[i]) - expected[i]));
        scale = std::max(scale, std::abs(expected[i]));
    }
    return error / scale;
}

// A float resolves about 1.2e-7 of its value, so this leaves room for the rounding that builds up
// over the stages of a transform.
constexpr double kTolerance = 1e-5;

} // namespace

TEST(FFT, EveryPowerOfTwoUpTo4096MatchesADirectDFTInBothDirections) {
    std::mt19937 rng(7);
    for (std::size_t n = 16; n <= 4096; n *= 2) {
        SCOPED_TRACE("size " + std::to_string(n));
        auto fft = FFT::create(n);
        ASSERT_NE(fft, nullptr);

        // Complex, both directions.
        const auto x = randomComplex(n, rng);
        std::vector<Complex> out(n);
        ASSERT_TRUE(fft->forwardComplex(x, out));
        EXPECT_LT(relativeError(out, directDFT(widened(x), -1)), kTolerance) << "complex forward";
        // Fed with x again rather than with the forward result, so errors in the two directions
        // cannot cancel out.
        ASSERT_TRUE(fft->inverseComplex(x, out));
        EXPECT_LT(relativeError(out, directDFT(widened(x), +1)), kTolerance) << "complex inverse";

        // Real forward: the first n/2 + 1 bins of the complex transform of the real signal.
        std::vector<float> real(n);
        std::vector<std::complex<double>> realWide(n);
        // Both copies get the same float value, so the reference transform sees exactly the input
        // of the real one.
        for (std::size_t i = 0; i < n; ++i) realWide[i] = real[i] = x[i].real();
        std::vector<Complex> bins(fft->binCount());
        ASSERT_TRUE(fft->forwardReal(real, bins));
        auto expected = directDFT(realWide, -1);
        // For n = 16 this keeps 9 bins; the other 7 of a real signal are conjugates of kept ones.
        expected.resize(fft->binCount());
        EXPECT_LT(relativeError(bins, expected), kTolerance) << "real forward";

        // Real inverse: random bins made Hermitian, against the complex inverse of the full spectrum.
        std::vector<Complex> half(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(fft->binCount()));
        // The bins at 0 and n/2 of a real signal have no imaginary part. Left random, they would
        // describe a spectrum that no real signal has, and the comparison would fail.
        half.front().imag(0);
        half.back().imag(0);
        std::vector<std::complex<double>> full(n);
        // For n = 16, bins 0 to 8 are taken as they are, bin 9 is the conjugate of bin 7 and bin
        // 15 that of bin 1.
        for (std::size_t k = 0; k < n; ++k) full[k] = k <= n / 2 ? half[k] : std::conj(half[n - k]);
        std::vector<float> signal(n);
        // FFTW's complex-to-real transforms may overwrite their input by default, so a copy is
        // kept to show that the caller's bins survive.
        const auto halfBefore = half;
        ASSERT_TRUE(fft->inverseReal(half, signal));
        EXPECT_LT(relativeError(signal, directDFT(full, +1)), kTolerance) << "real inverse";
        EXPECT_EQ(half, halfBefore) << "the inverse real transform reads its bins only";
    }
}

TEST(FFT, InverseAfterForwardGivesTheInputTimesTheSize) {
    std::mt19937 rng(11);
    auto fft = FFT::create(1024);
    ASSERT_NE(fft, nullptr);
    std::vector<float> input(1024);
    for (auto& s : input) s = std::uniform_real_distribution<float>(-1, 1)(rng);
    std::vector<Complex> bins(fft->binCount());
    std::vector<float> back(1024);
    ASSERT_TRUE(fft->forwardReal(input, bins));
    ASSERT_TRUE(fft->inverseReal(bins, back));
    // Neither direction divides by the size, so a sample of 0.5 comes back as 512. The allowed
    // 0.01 is about 1e-5 of the largest possible value, 1024.
    for (std::size_t i = 0; i < input.size(); ++i) EXPECT_NEAR(back[i], 1024.0f * input[i], 1e-2f) << i;
}

TEST(FFT, SizesOutsidePowersOfTwoFrom16To65536AreRefusedWithALoggedError) {
    struct Case {
        std::size_t size;
        bool accepted;
    };
    // Covers both ends of the range closely, with 100 and 1000 inside it but no powers of two, and
    // 8 and 131072 as powers of two outside it.
    const Case cases[] = {{0, false},    {8, false},     {15, false},    {16, true},      {100, false},
                          {1000, false}, {65536, true},  {65537, false}, {131072, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        platform::CapturedLog log;
        const auto fft = FFT::create(c.size);
        EXPECT_EQ(fft != nullptr, c.accepted);
        const auto entries = log.entries();
        if (c.accepted) {
            EXPECT_TRUE(entries.empty());
            EXPECT_EQ(fft->size(), c.size);
        } else {
            // Asserted rather than expected, because the checks below read the first entry.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].type, OSLogType::error);
            EXPECT_NE(entries[0].message.find("FFT size " + std::to_string(c.size)), std::string::npos)
                << entries[0].message;
        }
    }
}

TEST(FFT, MisalignedAndInPlaceBuffersGiveTheSameResultAsAlignedOnes) {
    std::mt19937 rng(3);
    auto fft = FFT::create(64);
    ASSERT_NE(fft, nullptr);
    const auto x = randomComplex(64, rng);
    std::vector<Complex> aligned(64);
    ASSERT_TRUE(fft->forwardComplex(x, aligned));

    // One float past an aligned start leaves the complex values misaligned for FFTW's SIMD code.
    std::vector<float> storage(2 * 64 + 2);
    auto* shifted = reinterpret_cast<Complex*>(storage.data() + 1);
    std::copy(x.begin(), x.end(), shifted);
    ASSERT_TRUE(fft->forwardComplex({shifted, 64}, {shifted, 64}));
    // Compared exactly, without a tolerance, so the way misaligned buffers are handled may not
    // change even the last bit.
    for (std::size_t k = 0; k < 64; ++k) EXPECT_EQ(shifted[k], aligned[k]) << "misaligned in place, bin " << k;

    std::vector<Complex> inPlace = x;
    ASSERT_TRUE(fft->forwardComplex(inPlace, inPlace));
    EXPECT_EQ(inPlace, aligned);

    std::vector<float> real(64);
    for (std::size_t i = 0; i < 64; ++i) real[i] = x[i].real();
    std::vector<Complex> bins(fft->binCount());
    ASSERT_TRUE(fft->forwardReal(real, bins));
    std::vector<float> realStorage(64 + 1);
    std::copy(real.begin(), real.end(), realStorage.begin() + 1);
    // For 64 samples there are 33 bins, so 66 floats and one more for the shift.
    std::vector<float> binStorage(2 * fft->binCount() + 1);
    std::span<Complex> shiftedBins(reinterpret_cast<Complex*>(binStorage.data() + 1), fft->binCount());
    ASSERT_TRUE(fft->forwardReal({realStorage.data() + 1, 64}, shiftedBins));
    EXPECT_TRUE(std::equal(bins.begin(), bins.end(), shiftedBins.begin()));
}

TEST(FFT, BuffersOfTheWrongLengthAreRefusedAndTheOutputStaysUntouched) {
    auto fft = FFT::create(32);
    ASSERT_NE(fft, nullptr);
    std::vector<float> real(31, 1.0f);
    // Filled with a known value, so that the checks at the end reveal a write made by a refused
    // call.
    std::vector<Complex> bins(fft->binCount(), Complex{5, 5});
    // From here on one length is wrong per call: 31 samples instead of 32, then one bin too few,
    // then an output of 33. Too long is refused just like too short.
    EXPECT_FALSE(fft->forwardReal(real, bins));
    std::vector<Complex> shortBins(fft->binCount() - 1);
    std::vector<float> signal(32, 5.0f);
    EXPECT_FALSE(fft->inverseReal(shortBins, signal));
    std::vector<Complex> complexIn(32), complexOut(33, Complex{5, 5});
    EXPECT_FALSE(fft->forwardComplex(complexIn, complexOut));
    EXPECT_FALSE(fft->inverseComplex(complexIn, complexOut));
    EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](Complex c) { return c == Complex{5, 5}; }));
    EXPECT_TRUE(std::all_of(signal.begin(), signal.end(), [](float s) { return s == 5.0f; }));
    EXPECT_TRUE(std::all_of(complexOut.begin(), complexOut.end(), [](Complex c) { return c == Complex{5, 5}; }));
}

TEST(FFT, TransformsOnTheRenderThreadAllocateNothing) {
    for (const std::size_t n : {std::size_t{2048}, FFT::kMaximumSize}) {
        SCOPED_TRACE("size " + std::to_string(n));
        auto fft = FFT::create(n);
        ASSERT_NE(fft, nullptr);
        std::vector<float> real(n, 0.25f), back(n);
        std::vector<Complex> bins(fft->binCount()), complexIn(n, Complex{0.5f, -0.5f}), complexOut(n);
        // The buffers are all made before the scope opens, so inside it the transforms alone have
        // reason to touch the heap.
        std::vector<float> misaligned(2 * n + 1);
        std::span<Complex> shifted(reinterpret_cast<Complex*>(misaligned.data() + 1), n);
        testkit::RenderAllocationWatch watch;
        // This counter is not reset here, so the check below uses the difference across the scope.
        const auto libraryCalls = testkit::libraryHeapCallsInRenderCycles();
        {
            platform::RenderThreadScope scope;
            // The first round is counted like the others, so no set-up may be put off until the
            // first transform.
            for (int round = 0; round < 4; ++round) {
                EXPECT_TRUE(fft->forwardReal(real, bins));
                EXPECT_TRUE(fft->inverseReal(bins, back));
                EXPECT_TRUE(fft->forwardComplex(complexIn, complexOut));
                EXPECT_TRUE(fft->inverseComplex(complexOut, complexOut));
                // The misaligned output is exercised here too, since a temporary aligned copy made
                // on the heap would show up in the counts.
                EXPECT_TRUE(fft->forwardComplex(complexIn, shifted));
                EXPECT_TRUE(fft->inverseComplex(shifted, shifted));
            }
        }
        EXPECT_EQ(watch.allocations(), 0u);
        EXPECT_EQ(watch.releases(), 0u);
        EXPECT_EQ(testkit::libraryHeapCallsInRenderCycles() - libraryCalls, 0u) << "C heap calls";
    }
}
