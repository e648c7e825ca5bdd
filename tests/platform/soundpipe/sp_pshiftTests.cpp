#include "platform/soundpipe/sp_pshift.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using platform::soundpipe::pshiftSample;

// The mean amplitude of `x` near `frequency`: Goertzel magnitudes over blocks of 512 samples
// (about 86 Hz wide, so the sidebands of the taps' crossfades count with their line), averaged.
double magnitudeAt(const std::vector<float>& x, double frequency, double rate) {
    constexpr std::size_t kBlock = 512;
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    double sum = 0.0;
    std::size_t blocks = 0;
    for (std::size_t start = 0; start + kBlock <= x.size(); start += kBlock, ++blocks) {
        double s1 = 0.0;
        double s2 = 0.0;
        for (std::size_t i = start; i < start + kBlock; ++i) {
            const double s = x[i] + 2.0 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        sum += 2.0 * std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / static_cast<double>(kBlock);
    }
    return sum / static_cast<double>(blocks);
}

std::vector<float> shiftSine(float semitones, float window, float xfade, double frequency, int frames = 44100) {
    sp_data data;
    sp_pshift p;
    EXPECT_EQ(sp_pshift_init(&data, &p), SP_OK);
    p.shift = semitones;
    p.window = window;
    p.xfade = xfade;
    std::vector<float> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(pshiftSample(p, static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0))));
    // The steady half.
    return {out.begin() + frames / 2, out.end()};
}

// An octave up moves a 440 Hz tone to 880 Hz, a fifth down to 293.7 Hz; the input's own
// frequency is left far below the shifted one.
TEST(SpPshift, MovesTheToneByTheShiftInSemitones) {
    struct Case { float semitones; double expected; };
    const Case cases[] = {{12.0f, 880.0}, {-7.0f, 440.0 * std::exp2(-7.0 / 12.0)}, {24.0f, 1760.0}, {-24.0f, 110.0}};
    for (const Case& c : cases) {
        const auto out = shiftSine(c.semitones, 2048.0f, 512.0f, 440.0);
        const double shifted = magnitudeAt(out, c.expected, 44100.0);
        const double original = magnitudeAt(out, 440.0, 44100.0);
        EXPECT_GT(shifted, 0.3) << c.semitones;
        EXPECT_GT(shifted, 5.0 * original) << c.semitones;
    }
}

TEST(SpPshift, ShiftZeroIsADelayOfOneWindow) {
    sp_data data;
    sp_pshift p;
    sp_pshift_init(&data, &p);
    p.window = 100.0f;
    p.xfade = 10.0f;
    for (int i = 0; i < 300; ++i) {
        const float y = pshiftSample(p, i == 5 ? 1.0f : 0.0f);
        ASSERT_EQ(y, i == 105 ? 1.0f : 0.0f) << i;
    }
}

// Windows under 2 samples, crossfades at or past the window and nonsense values stay finite and bounded.
TEST(SpPshift, AnyWindowCrossfadeOrShiftStaysBounded) {
    const float windows[] = {0.0f, 1.0f, 2.0f, 64.0f, 1e6f, std::numeric_limits<float>::quiet_NaN()};
    const float fades[] = {0.0f, 64.0f, 1e6f, -5.0f};
    const float shifts[] = {-24.0f, 7.0f, 1e9f, std::numeric_limits<float>::infinity()};
    for (float w : windows)
        for (float x : fades)
            for (float s : shifts) {
                const auto out = shiftSine(s, w, x, 1000.0, 4000);
                for (float y : out) ASSERT_LE(std::fabs(y), 0.5f + 1e-4f) << w << " " << x << " " << s;
            }
}

} // namespace
