/*
 * Renders sines through each kind of biquad filter and compares the measured steady gain with
 * closed-form values. The filter kind is a template argument, so a small factory turns a runtime
 * kind into the matching instantiation, which lets tables and loops cover the kinds. Every
 * measurement prepares a fresh processor before rendering, so no filter state passes from one case
 * to the next. The other tests run the shared kernel checks and push the parameters past sensible
 * limits.
 */
#include "platform/avfaudio/BiquadFilterDSP.hpp"

#include "platform/avfaudio/EffectRendering.hpp"
#include "support/BuiltInEffectKernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using platform::BiquadFilterDSP;
using platform::BiquadKind;
using namespace effecttest;

// Callers dereference the result without a check, so a kind added to the enum needs a case here as
// well; one that matches no case falls through to null.
std::unique_ptr<platform::BuiltInEffectDSP> make(BiquadKind kind) {
    switch (kind) {
    case BiquadKind::highPass: return std::make_unique<BiquadFilterDSP<BiquadKind::highPass>>();
    case BiquadKind::lowPass: return std::make_unique<BiquadFilterDSP<BiquadKind::lowPass>>();
    case BiquadKind::lowShelf: return std::make_unique<BiquadFilterDSP<BiquadKind::lowShelf>>();
    case BiquadKind::highShelf: return std::make_unique<BiquadFilterDSP<BiquadKind::highShelf>>();
    }
    return nullptr;
}

// The steady gain in dB of a sine at `hz` through the filter.
double gainDb(BiquadKind kind, float cutoff, float second, double hz, double rate = kRate) {
    auto dsp = make(kind);
    dsp->prepare(1, rate, 256);
    // One second of signal, whatever the rate.
    const auto frames = static_cast<std::size_t>(rate);
    const auto x = sine(hz, frames, 0.5f, rate);
    const auto y = renderThrough(*dsp, {cutoff, second}, x, 1);
    double in = 0, out = 0;
    // The first half second is left out so that the filter's start-up transient has died away.
    // Input and output are summed over the same window, so a sine that doesn't fit it in whole
    // cycles affects both sums nearly alike.
    for (std::size_t i = frames / 2; i < frames; ++i) {
        in += double(x[i]) * x[i];
        out += double(y[i]) * y[i];
    }
    // The sums are of squares, hence a power ratio and a factor of 10, not 20.
    return 10.0 * std::log10(out / in);
}

TEST(BiquadFilterDSP, PassesTheKernelKitChecks) {
    testkit::runKernelChecks(testkit::builtInEffectOptions<BiquadFilterDSP<BiquadKind::highPass>>("high-pass"));
    testkit::runKernelChecks(testkit::builtInEffectOptions<BiquadFilterDSP<BiquadKind::lowPass>>("low-pass"));
    auto lowShelf = testkit::builtInEffectOptions<BiquadFilterDSP<BiquadKind::lowShelf>>("low shelf");
    // A shelf at 0 dB is flat, so a gain is set to make the checks run on a filter that changes
    // the signal.
    lowShelf.configure = [](VLDSPBase& k) { k.setParameter(1, 12.0f, true); };
    testkit::runKernelChecks(lowShelf);
    auto highShelf = testkit::builtInEffectOptions<BiquadFilterDSP<BiquadKind::highShelf>>("high shelf");
    highShelf.configure = [](VLDSPBase& k) { k.setParameter(1, -12.0f, true); };
    testkit::runKernelChecks(highShelf);
}

TEST(BiquadFilterDSP, GainsMatchTheCookbookPrototypes) {
    struct Case {
        const char* name;
        BiquadKind kind;
        float cutoff, second;
        double hz, expectedDb, tolerance;
    };
    const double butterworth = 20 * std::log10(std::sqrt(0.5));
    // The Butterworth magnitude under the bilinear transform: 1 / (1 + (tan(πf/fs) / tan(πfc/fs))^4).
    auto butterworthDb = [](double f, double fc) {
        // For 8000 Hz against a 500 Hz cutoff, r is about 18 and the result about -50.2 dB. A
        // high-pass mirrors this curve, so its case passes the cutoff first and the measured
        // frequency second.
        const double r = std::tan(M_PI * f / kRate) / std::tan(M_PI * fc / kRate);
        return -10 * std::log10(1 + std::pow(r, 4));
    };
    const Case cases[] = {
        {"low-pass at its cutoff", BiquadKind::lowPass, 1000, 0, 1000, butterworth, 0.05},
        {"high-pass at its cutoff", BiquadKind::highPass, 6900, 0, 6900, butterworth, 0.05},
        {"resonance is the gain at the cutoff", BiquadKind::lowPass, 2000, 12, 2000, 12 + butterworth, 0.05},
        {"low-pass passes low", BiquadKind::lowPass, 5000, 0, 100, 0, 0.01},
        {"low-pass four octaves up", BiquadKind::lowPass, 500, 0, 8000, butterworthDb(8000, 500), 0.05},
        {"high-pass four octaves down", BiquadKind::highPass, 6900, 0, 431.25, butterworthDb(6900, 431.25), 0.05},
        {"low shelf below its corner", BiquadKind::lowShelf, 200, 12, 20, 12, 0.1},
        {"low shelf half way at the corner", BiquadKind::lowShelf, 200, 12, 200, 6, 0.05},
        {"low shelf leaves the top", BiquadKind::lowShelf, 80, -20, 10000, 0, 0.05},
        {"high shelf above its corner", BiquadKind::highShelf, 2000, -18, 18000, -18, 0.3},
        {"high shelf half way at the corner", BiquadKind::highShelf, 2000, -18, 2000, -9, 0.05},
        {"high shelf leaves the bottom", BiquadKind::highShelf, 10000, 10, 100, 0, 0.05},
    };
    for (const auto& c : cases) EXPECT_NEAR(gainDb(c.kind, c.cutoff, c.second, c.hz), c.expectedDb, c.tolerance) << c.name;
}

TEST(BiquadFilterDSP, StaysFiniteAtTheLimitsOfItsRangesAtEveryRate) {
    // Zero and 1 MHz lie outside the usable band at each of these rates, the latter far above half
    // of even the highest. The test tone is a fifth of the rate, so it has five samples per cycle
    // throughout.
    for (double rate : {22050.0, 44100.0, 96000.0, 192000.0})
        for (auto kind : {BiquadKind::highPass, BiquadKind::lowPass, BiquadKind::lowShelf, BiquadKind::highShelf})
            for (float cutoff : {0.0f, 10.0f, 1.0e6f})
                for (float second : {-40.0f, 40.0f}) {
                    auto dsp = make(kind);
                    dsp->prepare(2, rate, 256);
                    const auto y = renderThrough(*dsp, {cutoff, second}, sine(0.2 * rate, 4096, 1.0f, rate));
                    for (float s : y) ASSERT_TRUE(std::isfinite(s)) << rate << " " << cutoff << " " << second;
                }
}

} // namespace
