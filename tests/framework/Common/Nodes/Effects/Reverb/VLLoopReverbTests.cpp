#include "framework/Common/Nodes/Effects/Reverb/CombFilterReverb/VLCombFilterReverb.hpp"
#include "framework/Common/Nodes/Effects/Reverb/FlatFrequencyResponseReverb/VLFlatFrequencyResponseReverb.hpp"

#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

// The comb-filter and the flat-frequency-response reverb: what differs between them.
struct CombMember {
    using Node = VLCombFilterReverb;
    static constexpr auto make = createCombFilterReverbDSP;
    static constexpr float defaultDuration = 1.0f;
    // Durations as the modules receive them: unclamped.
    static constexpr float received12 = 12.0f;
    static constexpr float receivedMinus1 = -1.0f;
};
struct FlatMember {
    using Node = VLFlatFrequencyResponseReverb;
    static constexpr auto make = createFlatFrequencyResponseReverbDSP;
    static constexpr float defaultDuration = 0.5f;
    static constexpr float received12 = 10.0f;
    static constexpr float receivedMinus1 = 0.0f;
};

template <class Member>
class LoopReverb : public testkit::NodeGraph {};
using Members = ::testing::Types<CombMember, FlatMember>;
TYPED_TEST_SUITE(LoopReverb, Members);

// The first frame whose sample differs from `start` (the first echo under a constant input:
// the comb is silent before it, the all-pass passes -g times the input), or -1.
int firstChange(const float* y, int frames, float start) {
    for (int f = 0; f < frames; ++f)
        if (y[f] != start) return f;
    return -1;
}

TYPED_TEST(LoopReverb, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = std::string(TypeParam::Node::kClassName) + " with " + std::to_string(channels) + " channels";
        options.make = [](int c, double rate) { return std::unique_ptr<VLDSPBase>(TypeParam::make(c, rate)); };
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) { k.setParameter(0, 2.0f, true); };
        testkit::runKernelChecks(options);
    }
}

// 12 and -1 reach the modules as the member says: one loop's echo decays by 0.001^(loop / duration)
// (none for a duration of 0 or less).
TYPED_TEST(LoopReverb, HandsTheReverbDurationToItsModulesAsTheMemberSays) {
    struct Case { float set; float received; };
    const Case cases[] = {{12.0f, TypeParam::received12}, {-1.0f, TypeParam::receivedMinus1}, {3.0f, 3.0f}};
    for (const Case& c : cases) {
        std::unique_ptr<VLDSPBase> kernel(TypeParam::make(1, 1000.0));
        kernel->setParameter(0, c.set, true);
        EXPECT_EQ(kernel->getParameter(0), c.received) << c.set;
        testkit::KernelBuffers buffers(1, 400);
        buffers.fillConstant(0.0f);
        buffers.inputChannel(0)[0] = 1.0f;
        testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 400);
        const float gain = c.received > 0.0f ? static_cast<float>(std::pow(0.001, 0.1 / c.received)) : 0.0f;
        // Either module's echo two loops after the first is the loop gain times the one before.
        const auto& y = buffers.outputChannel(0);
        EXPECT_NEAR(y[300], gain * y[200], 1e-6f) << c.set;
    }
}

// The loop duration reaches the kernel in the completion and the modules at the engine's
// allocation; one outside 0 to 10 s is refused with a log and the loop stays at 0.1 s.
TYPED_TEST(LoopReverb, TheLoopDurationSizesTheLinesAtTheNextAllocation) {
    using Node = typename TypeParam::Node;
    struct Case { double loop; int firstFrame; bool refused; };
    const Case cases[] = {{0.05, 2205, false}, {11.0, 4410, true}, {-1.0, 4410, true},
                          {std::numeric_limits<double>::quiet_NaN(), 4410, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        this->SetUp();
        platform::CapturedLog log;
        auto reverb = Node::create(this->source, 5.0, c.loop);
        EXPECT_EQ(this->logged(log, "loop duration"), c.refused);
        EXPECT_EQ(reverb->reverbDuration(), 5.0);
        EXPECT_EQ(Node::defaultReverbDuration, TypeParam::defaultDuration);
        EXPECT_EQ(Node::defaultLoopDuration, 0.1);
        EXPECT_EQ(Node::reverbDurationRange, (ClosedRange<double>{0.0, 10.0}));
        this->play(reverb->outputNode());
        testkit::RenderAllocationWatch watch;
        auto out = this->render(4096);
        auto more = this->render(4096);
        const float start = out->floatChannelData()[0][0];
        const int first = firstChange(out->floatChannelData()[0], 4096, start);
        EXPECT_EQ(first >= 0 ? first : 4096 + firstChange(more->floatChannelData()[0], 4096, start), c.firstFrame);
        reverb->stop();
        auto passed = this->render(256);
        EXPECT_EQ(passed->floatChannelData()[1][7], 0.5f);
        EXPECT_EQ(watch.allocations(), 0u);
        this->TearDown();
    }
}

} // namespace
