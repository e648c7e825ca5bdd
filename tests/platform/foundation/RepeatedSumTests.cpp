#include "platform/foundation/RepeatedSum.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

template <typename T> T loopSum(T x, T step, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) x += step;
    return x;
}

template <typename T> auto bits(T v) {
    if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(v);
    else return std::bit_cast<std::uint64_t>(v);
}

// Bit for bit what the loop gives (every NaN counts as one).
template <typename T> void expectLoop(T x, T step, std::uint64_t count) {
    const T expected = loopSum(x, step, count);
    const T got = platform::repeatedSum(x, step, count);
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << "x " << x << " step " << step << " count " << count;
        return;
    }
    EXPECT_EQ(bits(got), bits(expected)) << std::hexfloat << "x " << x << " step " << step << " count " << count
                                         << " got " << got << " expected " << expected;
}

template <typename T> void randomCases(std::uint32_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    constexpr int kMantissa = std::numeric_limits<T>::digits - 1;
    for (int i = 0; i < 4000; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const T x = static_cast<T>((unit(random) * 2 - 1) * std::ldexp(1.0, exponent(random)));
        T step;
        switch (i % 5) {
        case 0: // far below x: many additions a binade
            step = static_cast<T>(x * std::ldexp(unit(random) * 2 - 1, -(5 + i % 17)));
            break;
        case 1: // near x: binades change every few additions, signs change
            step = static_cast<T>(x * (unit(random) * 4 - 2));
            break;
        case 2: { // a tie: an odd number of half spacings of x's binade
            int e = 0;
            std::frexp(static_cast<double>(x), &e);
            const double spacing = std::ldexp(1.0, e - 1 - kMantissa);
            const auto halves = 2 * static_cast<std::int64_t>(unit(random) * 4096) + 1;
            step = static_cast<T>((i % 2 ? -1.0 : 1.0) * spacing * 0.5 * static_cast<double>(halves));
            break;
        }
        case 3: // below half a spacing: x stands still
            step = static_cast<T>(x * std::ldexp(unit(random), -(kMantissa + 2)));
            break;
        default: // any other size
            step = static_cast<T>((unit(random) * 2 - 1) * std::ldexp(1.0, exponent(random)));
            break;
        }
        const auto count = static_cast<std::uint64_t>(unit(random) * (i % 7 == 0 ? 200000 : 3000));
        expectLoop(x, step, count);
    }
}

TEST(RepeatedSum, GivesWhatTheLoopGivesBitForBit) {
    randomCases<float>(7);
    randomCases<double>(11);
}

// Clocks and offsets as the stages move them: phases climbing towards 1, offsets drifting
// through zero, from one side and the other.
TEST(RepeatedSum, FollowsTheLoopThroughZeroAndAcrossManyBinades) {
    const struct {
        double x, step;
        std::uint64_t count;
    } cases[] = {
        {0.0, 100.0 / 48000.0, 480},      {0.001, 100.0 / 44100.0, 470},   {-3.0, 1.0e-3, 9000},
        {47.9, -7.3e-4, 130000},          {1.0e-30, 1.0e-32, 100000},      {0.0, 0.0, 10},
        {-0.0, 0.0, 3},                   {-0.0, -0.0, 3},                 {0.5, -0.25, 5},
        {1.0, std::ldexp(1.0, -60), 50000}, {1.0, std::ldexp(1.0, -53), 7}, {1.0, std::ldexp(1.0, -54), 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " step " << c.step);
        expectLoop(c.x, c.step, c.count);
        expectLoop(static_cast<float>(c.x), static_cast<float>(c.step), c.count);
    }
    // Down onto a binade's lower edge, from where the next addition rounds on the finer grid
    // below it: 1 + 5 spacings, 1.3 spacings at a time.
    const float floatSpacing = std::ldexp(1.0f, -23);
    expectLoop(1.0f + 5 * floatSpacing, -1.3f * floatSpacing, 10);
    const double doubleSpacing = std::ldexp(1.0, -52);
    expectLoop(1.0 + 5 * doubleSpacing, -1.3 * doubleSpacing, 10);
}

TEST(RepeatedSum, KeepsTheLoopsAnswerForValuesOutOfTheOrdinary) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float big = std::numeric_limits<float>::max();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    const struct {
        float x, step;
        std::uint64_t count;
    } cases[] = {
        {1.0f, inf, 4},   {inf, -inf, 4},    {-inf, 1.0f, 4},  {nan, 1.0f, 4},   {1.0f, nan, 4},
        {big, big, 3},    {big / 2, big / 8, 9}, {-big, -1.0e30f, 100}, {tiny, tiny, 1000},
        {-tiny, tiny, 3}, {0.0f, tiny, 70},  {1.0e-37f, -3.0e-39f, 1000}, {2.0f, 1.0f, 0},
    };
    for (const auto& c : cases) expectLoop(c.x, c.step, c.count);
}

} // namespace
