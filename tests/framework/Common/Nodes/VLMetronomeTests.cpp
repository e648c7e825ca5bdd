/*
 * Checks a metronome through its parameter slots and through the audio it renders. Settings
 * written with the setters can be read back from the slots, and the third slot is the beat counter
 * that the running unit advances. The click test drives the unit in blocks of 256 frames, then
 * compares pitch, spacing and callback count.
 */
#include "framework/Common/Nodes/VLMetronome.hpp"
#include "tests/support/UnitRenderer.hpp"

#include <gtest/gtest.h>

namespace {

float silence(std::uint32_t, std::int64_t) { return 0.0f; }

TEST(VLMetronome, StartsWithItsSettingsInTheSlots) {
    auto m = VLMetronome::create();
    EXPECT_EQ(m->parameters(), (std::vector<double>{60, 4, -1, 2000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    m->setTempo(120);
    EXPECT_EQ(m->parameters(), (std::vector<double>{120, 4, -1, 2000, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(m->isStarted());
}

// The expected beats follow (slot + 1) modulo the subdivision, plus one. Slot 4 with subdivision 3
// gives 5 mod 3 = 2, so beat 3; slot 3 with subdivision 4 wraps to beat 1.
TEST(VLMetronome, CurrentBeatCountsFromOneAndTakesSubdivisionZeroAsOne) {
    auto m = VLMetronome::create();
    struct Case {
        std::int64_t subdivision;
        std::int64_t slot;
        std::int64_t beat;
    } cases[] = {{4, -1, 1}, {4, 3, 1}, {4, 0, 2}, {4, 2, 4}, {3, 4, 3}, {0, 5, 1}};
    for (const Case& c : cases) {
        m->setSubdivision(c.subdivision);
        m->setCurrentBeat(c.slot);
        EXPECT_EQ(m->currentBeat(), c.beat) << c.subdivision << " " << c.slot;
    }
    m->reset();
    EXPECT_EQ(m->parameters()[2], -1.0);
}

// Zero crossings of `samples` in [from, to).
int crossings(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    int count = 0;
    // Zero counts as non-negative, so a silent stretch adds no crossings.
    for (std::size_t i = from + 1; i < to; ++i) count += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f);
    return count;
}

TEST(VLMetronome, ClicksOneBeatApartWithTheDownbeatHigherAndOneCallbackEach) {
    auto a = VLMetronome::create();
    auto b = VLMetronome::create();
    int clicksA = 0, clicksB = 0;
    a->setCallback([&clicksA] { ++clicksA; });
    b->setCallback([&clicksB] { ++clicksB; });
    a->setTempo(600); // ten beats a second: 4410 frames apart
    a->start();
    testkit::UnitRenderer render(*a->internalAU(), 2, silence);
    for (int i = 0; i < 68; ++i) render.render(256); // 17408 frames: beats at 0, 4410, 8820, 13230
    EXPECT_EQ(clicksA, 4);
    EXPECT_EQ(clicksB, 0) << "each metronome calls its own callback";
    const auto& left = render.output(0);
    // 441 frames are 10 ms at 44100 Hz. A cycle crosses zero twice, so 20 cycles of 2000 Hz give
    // about 40.
    const int downbeat = crossings(left, 0, 441);
    const int second = crossings(left, 4410, 4851);
    EXPECT_NEAR(downbeat, 40, 3) << "2000 Hz for 10 ms";
    EXPECT_NEAR(second, 20, 3) << "1000 Hz for 10 ms";
    EXPECT_EQ(left[4000], 0.0f) << "silent between clicks";
    EXPECT_EQ(render.output(1)[100], left[100]);
    EXPECT_EQ(a->parameters()[2], 3.0) << "the counter after four beats";
    EXPECT_EQ(a->currentBeat(), 1);
}

} // namespace
