/*
 * Tests a kick and a snare voice, each a generator running a Sporth program followed by a filter.
 * The program text is compared exactly, then notes are played to see how velocity moves the filter
 * settings. The sound itself is checked by rendering the generator's unit directly, without the
 * filter: silent before a note, loud just after it and silent again once the decay is over.
 */
#include "framework/Common/Nodes/Generators/Drums/VLSynthKick.hpp"
#include "framework/Common/Nodes/Generators/Drums/VLSynthSnare.hpp"
#include "tests/support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

float silence(std::uint32_t, std::int64_t) { return 0.0f; }

// Covers [from, to) and stops at the end of the samples. A window past the end yields 0, so a
// check for silence means something only if enough frames were rendered.
float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float p = 0.0f;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
    return p;
}

TEST(VLSynthKick, RunsTheKickProgramAndFollowsVelocity) {
    auto kick = VLSynthKick::create();
    EXPECT_EQ(kick->generator()->sporth(), "\"vl\" \"0 0 0 \" gen_vals \n"
                                           " \n(0 p)  0 \"vl\" tset\n"
                                           " \n0 \"vl\" tget 120 0.03 40 line  1 \"vl\" tset\n"
                                           " \n0 \"vl\" tget 1 0.3 0 line  2 \"vl\" tset\n"
                                           " \n1 \"vl\" tget 2 \"vl\" tget sine  \n dup ");
    EXPECT_EQ(kick->name(), VLMIDIInstrument::kDefaultName);
    EXPECT_EQ(kick->avAudioUnit(), kick->filter()->avAudioUnit());
    EXPECT_TRUE(kick->generator()->isStarted());
    EXPECT_DOUBLE_EQ(kick->filter()->cutoffFrequency(), 666);
    EXPECT_DOUBLE_EQ(kick->filter()->resonance(), 0);

    // Cutoff rises and resonance falls linearly with velocity. At 64 the cutoff is 300 + 366 * 64
    // / 127, about 484.4, and the resonance 1 - 64 / 127, about 0.496.
    struct Case {
        std::uint8_t velocity;
        double cutoff, resonance;
    } cases[] = {{127, 666, 0}, {0, 300, 1}, {64, 300 + 366 * 64 / 127.0, 1 - 64 / 127.0}};
    for (const Case& c : cases) {
        kick->play(36, c.velocity, std::uint8_t{0}, 0.0);
        EXPECT_NEAR(kick->filter()->cutoffFrequency(), c.cutoff, 1e-9) << int(c.velocity);
        EXPECT_NEAR(kick->filter()->resonance(), c.resonance, 1e-9) << int(c.velocity);
    }
}

TEST(VLSynthKick, IsSilentUntilPlayedAndDecaysAfterANoteOff) {
    auto kick = VLSynthKick::create();
    testkit::UnitRenderer render(*kick->generator()->internalAU(), 2, silence);
    // Eight cycles of 256 frames make 2048, the index at which the played note begins in the
    // collected output.
    for (int i = 0; i < 8; ++i) render.render(256);
    EXPECT_EQ(peak(render.output(0), 0, 2048), 0.0f);
    kick->play(36, 127, std::uint8_t{0}, 0.0);
    kick->stop(36);
    // Adds 16384 frames for a total of 18432, enough for the last window, which ends at 18048. At
    // 44100 Hz the 0.3 s decay takes 13230 frames, so starting that window 13300 after the trigger
    // leaves a margin of 70.
    for (int i = 0; i < 64; ++i) render.render(256);
    EXPECT_GT(peak(render.output(0), 2048, 2048 + 4410), 0.5f);
    // The trigger holds for the whole first cycle (256 frames), so the segments start at its end.
    EXPECT_EQ(peak(render.output(0), 2048 + 256 + 13300, 2048 + 16000), 0.0f) << "silent 0.3 s after the note";
}

TEST(VLSynthSnare, RunsTheSnareProgramAppliesItsResonanceAndFollowsVelocity) {
    // The first argument appears in the program text as the decay time, and the second becomes the
    // filter's resonance.
    auto snare = VLSynthSnare::create(0.143, 0.8);
    EXPECT_EQ(snare->generator()->sporth(), "\"vl\" \"0 0 \" gen_vals \n"
                                            " \n(0 p)  0 \"vl\" tset\n"
                                            " \n0 \"vl\" tget 1 0.143 0 line  1 \"vl\" tset\n"
                                            " \n1 \"vl\" tget noise  \n dup ");
    EXPECT_DOUBLE_EQ(snare->cutoff(), 1666);
    EXPECT_DOUBLE_EQ(snare->filter()->cutoffFrequency(), 1666);
    EXPECT_DOUBLE_EQ(snare->filter()->resonance(), 0.8);
    EXPECT_EQ(snare->avAudioUnit(), snare->filter()->avAudioUnit());
    // A note replaces the initial cutoff of 1666, on the voice and on its filter alike.
    for (const auto& [velocity, cutoff] : {std::pair<std::uint8_t, double>{127, 1900}, {0, 300}}) {
        snare->play(38, velocity, std::uint8_t{0}, 0.0);
        EXPECT_DOUBLE_EQ(snare->cutoff(), cutoff);
        EXPECT_DOUBLE_EQ(snare->filter()->cutoffFrequency(), cutoff);
    }
    // A new voice, because the first has already been played and could not show silence before its
    // first note.
    auto fresh = VLSynthSnare::create();
    testkit::UnitRenderer render(*fresh->generator()->internalAU(), 2, silence);
    render.render(512);
    EXPECT_EQ(peak(render.output(0), 0, 512), 0.0f);
    fresh->play(38, 100, std::uint8_t{0}, 0.0);
    // With the first 512 frames this makes 10752, beyond the last window's end at 10512. A decay
    // of 0.143 s is about 6306 frames at 44100 Hz, and the window starts 6400 after the first
    // cycle.
    for (int i = 0; i < 40; ++i) render.render(256);
    EXPECT_GT(peak(render.output(0), 512, 2048), 0.3f);
    EXPECT_EQ(peak(render.output(0), 512 + 256 + 6400, 512 + 10000), 0.0f) << "silent 0.143 s after the note";
}

} // namespace
