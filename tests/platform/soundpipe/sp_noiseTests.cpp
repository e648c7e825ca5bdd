/*
 * Renders white, pink and brown noise from a seeded record and checks the spectrum, repeatability,
 * distribution and bounds of the samples. A step closure owns its module through a shared pointer
 * and draws its random numbers from the record that renderNoise passes in. Copies of a step
 * therefore continue the same module state, and a test that needs a fresh start has to call
 * noiseCases again. The spectral test passes the rendered samples to slopePerOctave, which fits a
 * line through the band levels.
 */
#include "platform/soundpipe/sp_brown.hpp"
#include "platform/soundpipe/sp_noise.hpp"
#include "platform/soundpipe/sp_pinknoise.hpp"
#include "Spectrum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Step = std::function<float(sp_data&)>;

// `frames` samples of a noise from a record at `rate` seeded with `seed`.
std::vector<float> renderNoise(int rate, std::uint32_t seed, std::size_t frames, const Step& step) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp->sr = rate;
    sp_srand(sp, seed);
    std::vector<float> out(frames);
    for (float& x : out) x = step(*sp);
    sp_destroy(&sp);
    return out;
}

// The slope in dB per octave of the averaged spectrum over `octaves` octaves from `lowHz`.
double slopePerOctave(const std::vector<float>& x, double rate, double lowHz, int octaves) {
    constexpr std::size_t kFrame = 8192;
    std::vector<double> bands(octaves, 0.0);
    // Frames do not overlap and an incomplete last frame is dropped. The powers are summed without
    // dividing by the frame count, since a constant factor shifts every level by the same dB and
    // leaves the slope alone.
    for (std::size_t start = 0; start + kFrame <= x.size(); start += kFrame) {
        const auto mags = sptest::magnitudes(std::vector<float>(x.begin() + start, x.begin() + start + kFrame));
        const auto powers = sptest::octaveBandPowers(mags, rate, lowHz, octaves);
        for (int o = 0; o < octaves; ++o) bands[o] += powers[o];
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int o = 0; o < octaves; ++o) {
        const double y = 10.0 * std::log10(bands[o]);
        sx += o;
        sy += y;
        sxx += double(o) * o;
        sxy += o * y;
    }
    // Least-squares slope over the band numbers. Levels 0, -3, -6 give sx 3, sy -9, sxx 5, sxy
    // -15, so (-45 + 27) / (15 - 9) = -3. At least two octaves are needed, as one makes the
    // divisor zero.
    return (octaves * sxy - sx * sy) / (octaves * sxx - sx * sx);
}

struct NoiseCase {
    const char* name;
    Step step;
    double slope;     // dB per octave
    double tolerance; // dB per octave
    double lowHz;
    int octaves;
};

std::vector<NoiseCase> noiseCases() {
    auto white = std::make_shared<sp_noise>();
    auto pink = std::make_shared<sp_pinknoise>();
    auto brown = std::make_shared<sp_brown>();
    return {
        {"white", [white](sp_data& sp) { return platform::soundpipe::noiseStep(sp, *white); }, 0.0, 0.2, 100.0, 7},
        {"pink", [pink](sp_data& sp) { return platform::soundpipe::pinknoiseStep(sp, *pink); }, -3.0, 0.3, 50.0, 8},
        {"brown",
         [brown](sp_data& sp) {
             // Initialisation needs the record, which first exists inside the render, so a gain of
             // 0 serves as the mark of a module not yet initialised.
             if (brown->gain == 0.0) sp_brown_init(&sp, brown.get());
             return platform::soundpipe::brownStep(sp, *brown);
         },
         -6.0, 0.5, 100.0, 6},
    };
}

TEST(SpNoise, EachNoiseFallsByItsSlopePerOctave) {
    for (const NoiseCase& c : noiseCases()) {
        SCOPED_TRACE(c.name);
        const auto x = renderNoise(44100, 7, 8192 * 48, c.step);
        EXPECT_NEAR(slopePerOctave(x, 44100.0, c.lowHz, c.octaves), c.slope, c.tolerance);
    }
}

TEST(SpNoise, TheSeedFixesTheSequence) {
    // Each render takes a fresh module, so only the seed differs.
    for (std::size_t i = 0; i < noiseCases().size(); ++i) {
        SCOPED_TRACE(noiseCases()[i].name);
        const auto first = renderNoise(44100, 3, 2048, noiseCases()[i].step);
        EXPECT_EQ(first, renderNoise(44100, 3, 2048, noiseCases()[i].step));
        EXPECT_NE(first, renderNoise(44100, 4, 2048, noiseCases()[i].step));
    }
}

TEST(SpNoise, WhiteNoiseIsUniformWithinItsAmplitude) {
    sp_noise white;
    white.amp = 0.5f;
    const auto x = renderNoise(48000, 1, 100000, [&](sp_data& sp) { return platform::soundpipe::noiseStep(sp, white); });
    double mean = 0.0, square = 0.0;
    for (float v : x) {
        ASSERT_GE(v, -0.5f);
        ASSERT_LT(v, 0.5f);
        mean += v;
        square += double(v) * v;
    }
    EXPECT_NEAR(mean / x.size(), 0.0, 0.005);
    // The mean square of a uniform value in [-a, a) is a * a / 3, here 0.25 / 3 = 0.0833.
    EXPECT_NEAR(square / x.size(), 0.25 / 3.0, 0.002);
}

TEST(SpNoise, NoisesStayFiniteAndBoundedAtEveryRate) {
    for (int rate : {22050, 44100, 48000, 96000, 192000}) {
        // The cases are rebuilt for each rate, so brown is initialised again with a record of that
        // rate.
        for (const NoiseCase& c : noiseCases()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            for (float v : renderNoise(rate, 11, 200000, c.step)) {
                ASSERT_TRUE(std::isfinite(v));
                ASSERT_LE(std::fabs(v), 8.0f);
            }
        }
    }
}

} // namespace
