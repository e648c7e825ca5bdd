/*
 * Checks that a callback set with setPreRenderStep runs once per render cycle, before the nodes,
 * and no longer after it is removed. The callback and the only source node share one StepLog: the
 * callback raises the count and the node notes the count it finds, so the log shows which ran
 * first. Offline rendering makes each renderOffline call one cycle.
 */
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the pre-render steps and remembers how many had run when each node render began.
struct StepLog {
    int steps = 0;
    std::vector<AVAudioFrameCount> frames;
    std::vector<int> stepsSeenByNode;
};

// The engine passes back the pointer given with the callback, so the StepLog has to live as long
// as the callback is set.
void recordStep(void* context, AVAudioFrameCount frames) noexcept {
    auto* log = static_cast<StepLog*>(context);
    ++log->steps;
    log->frames.push_back(frames);
}

class StepWitness : public AVAudioNode {
public:
    explicit StepWitness(StepLog& log) : log_(log) {}
    // With no inputs the node acts as a source, so nothing upstream is needed for it to be
    // rendered.
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        log_.stepsSeenByNode.push_back(log_.steps);
        output.clear(cycle.frameCount);
    }

private:
    StepLog& log_;
};

TEST(AVAudioEnginePreRenderStep, RunsOncePerCycleBeforeAnyNodeAndStopsWhenRemoved) {
    StepLog log;
    auto engine = std::make_shared<AVAudioEngine>();
    const auto format = *AVAudioFormat::standardFormat(44100, 2);
    ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512));
    auto witness = std::make_shared<StepWitness>(log);
    engine->attach(witness);
    engine->connect(witness, engine->outputNode(), format);
    engine->setPreRenderStep(&recordStep, &log); // before start: the plan built at start carries it
    ASSERT_TRUE(engine->start());
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    ASSERT_TRUE(engine->renderOffline(256, *buffer));
    ASSERT_TRUE(engine->renderOffline(100, *buffer));
    // The callback receives the frames asked for in each call, 256 and then 100, not the maximum
    // of 512.
    EXPECT_EQ(log.frames, (std::vector<AVAudioFrameCount>{256, 100}));
    // The node sees 1 in the first cycle and 2 in the second. If the callback ran after the nodes,
    // these would be 0 and 1.
    EXPECT_EQ(log.stepsSeenByNode, (std::vector<int>{1, 2}));

    engine->setPreRenderStep(nullptr, nullptr); // while running: the next plan has none
    ASSERT_TRUE(engine->renderOffline(64, *buffer));
    EXPECT_EQ(log.steps, 2);
    engine->stop();
}

} // namespace
