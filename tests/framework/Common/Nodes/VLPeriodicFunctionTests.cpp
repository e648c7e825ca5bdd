/*
 * Checks a timer built on an audio program: rendering outputs silence and, at each period, queues
 * a call that runs when the pending calls are drained. This keeps handlers off the render thread,
 * so a test must start the function, render enough frames and then drain, in that order.
 */
#include "framework/Common/Nodes/VLPeriodicFunction.hpp"
#include "tests/support/UnitRenderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

float silence(std::uint32_t, std::int64_t) { return 0.0f; }

TEST(VLPeriodicFunction, WritesItsPeriodIntoItsProgram) {
    EXPECT_EQ(VLPeriodicFunction::create(0.5, [] {})->sporth(), "0.5 dmetro (_triggerFunction fe) 0 0");
    // The period is written as a double, so a whole number keeps its decimal: 1 becomes 1.0.
    EXPECT_EQ(VLPeriodicFunction::create(1, [] {})->sporth(), "1.0 dmetro (_triggerFunction fe) 0 0");
    EXPECT_EQ(VLPeriodicFunction::createWithFrequency(4, [] {})->duration(), 0.25);
}

TEST(VLPeriodicFunction, CallsItsHandlerOncePerPeriodOnTheMainThreadAndOutputsSilence) {
    int calls = 0;
    auto f = VLPeriodicFunction::create(0.25, [&calls] { ++calls; });
    f->start();
    testkit::UnitRenderer render(*f->internalAU(), 2, silence);
    for (int i = 0; i < 172; ++i) render.render(256); // 44032 frames: triggers at 0, 11025, 22050, 33075
    EXPECT_EQ(calls, 0) << "the render thread only queues the calls";
    VLPeriodicFunction::drainPendingCalls();
    EXPECT_EQ(calls, 4);
    const auto& left = render.output(0);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
    // The handler is read when the call runs.
    int later = 0;
    f->setHandler([&later] { ++later; });
    // The 172 + 40 blocks end at frame 54272, short of the next trigger at 55125.
    for (int i = 0; i < 40; ++i) render.render(256); // to frame 54272: one trigger, at 44100
    VLPeriodicFunction::drainPendingCalls();
    EXPECT_EQ(later, 1);
}

TEST(VLPeriodicFunction, NeverStartedOrReleasedCallsNothing) {
    int calls = 0;
    auto idle = VLPeriodicFunction::create(0.01, [&calls] { ++calls; });
    testkit::UnitRenderer idleRender(*idle->internalAU(), 2, silence);
    idleRender.render(4096);
    VLPeriodicFunction::drainPendingCalls();
    EXPECT_EQ(calls, 0);

    // With 441 frames per period, the 4096 frames below queue ten calls before the release.
    auto gone = VLPeriodicFunction::create(0.01, [&calls] { ++calls; });
    gone->start();
    {
        // The renderer refers to the function's unit, so its scope ends before the function is
        // released.
        testkit::UnitRenderer render(*gone->internalAU(), 2, silence);
        render.render(4096);
    }
    gone.reset();
    VLPeriodicFunction::drainPendingCalls();
    EXPECT_EQ(calls, 0) << "calls queued for a released function are skipped";
}

} // namespace
