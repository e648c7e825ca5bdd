// The host position the wrapper keeps between time:Position reports: the beat it answers,
// how it advances, and when the transport flags say "changed".

#include "extension/LV2/HostPosition.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Report = HostPosition::Report;
// Expected for the step that starts, stops or relocates the transport, and gone again by the next
// step.
constexpr std::uint32_t kChanged = HostPosition::kChangedFlag;
constexpr std::uint32_t kMoving = HostPosition::kMovingFlag;

// A report, or an advance by `frames` when it is absent; then the answers expected.
struct Step {
    std::optional<Report> report;
    std::uint32_t frames = 0;
    double beat;
    std::uint32_t flags;
};

// The steps of a case run in order on one position, so each expected beat builds on the steps
// before it.
struct Case {
    const char* name;
    std::vector<Step> steps;
};

} // namespace

TEST(HostPosition, FollowsReportsAdvancesBetweenThemAndFlagsStartsStopsAndRelocations) {
    // A NaN must leave the kept value alone: after a report with NaN tempo and speed, 24000 frames
    // still move the beat from 1.0 to 2.0. In the case without a beat, bar 2 of 3 beats plus bar
    // beat 1.5 gives 7.5, and 32000 frames at 90 beats per minute add one more.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // At 48000 Hz and 120 beats per minute, 24000 frames are one beat.
    const Case cases[] = {
        {"a rolling report starts, and frames move the beat on",
         {{Report{2.0, {}, {}, {}, 120.0, 1.0}, 0, 2.0, kChanged | kMoving},
          {{}, 24000, 3.0, kMoving},
          {Report{3.0, {}, {}, {}, 120.0, 1.0}, 0, 3.0, kMoving}}},
        {"a report away from the beat kept is a relocation",
         {{Report{0.0, {}, {}, {}, 120.0, 1.0}, 0, 0.0, kChanged | kMoving},
          {{}, 24000, 1.0, kMoving},
          {Report{8.0, {}, {}, {}, 120.0, 1.0}, 0, 8.0, kChanged | kMoving}}},
        {"a stop is a change and the beat then stands still",
         {{Report{4.0, {}, {}, {}, 120.0, 1.0}, 0, 4.0, kChanged | kMoving},
          {{}, 24000, 5.0, kMoving},
          {Report{{}, {}, {}, {}, {}, 0.0}, 0, 5.0, kChanged},
          {{}, 24000, 5.0, 0}}},
        {"without a beat the bar, the meter and the bar beat give it",
         {{Report{{}, 2.0, 1.5, 3.0, 90.0, 1.0}, 0, 7.5, kChanged | kMoving},
          {{}, 32000, 8.5, kMoving}}},
        {"values that are not finite are ignored",
         {{Report{1.0, {}, {}, {}, 120.0, 1.0}, 0, 1.0, kChanged | kMoving},
          {{}, 0, 1.0, kMoving},
          {Report{nan, {}, {}, nan, nan, nan}, 0, 1.0, kMoving},
          {{}, 24000, 2.0, kMoving}}},
    };
    for (const auto& test : cases) {
        HostPosition position(48000.0);
        // Nothing is known before the first report, which is why each case opens with one.
        EXPECT_FALSE(position.isKnown()) << test.name;
        for (std::size_t i = 0; i < test.steps.size(); ++i) {
            const Step& step = test.steps[i];
            if (step.report) position.take(*step.report);
            else position.advance(step.frames);
            // Once known, the position stays known, even after a report that carries no beat.
            EXPECT_TRUE(position.isKnown()) << test.name << " step " << i;
            // Frames become beats in floating point, so the beat is compared with a tolerance and
            // the flags exactly.
            EXPECT_NEAR(position.beat(), step.beat, 1e-9) << test.name << " step " << i;
            EXPECT_EQ(position.flags(), step.flags) << test.name << " step " << i;
        }
    }
}
