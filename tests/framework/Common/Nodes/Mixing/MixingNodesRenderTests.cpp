/*
 * Renders each mixing node offline and counts the allocations and releases made while it renders.
 * A table pairs a factory with a parameter change, and one loop takes each case through the same
 * order: build, one uncounted render, change, then eight counted renders. Afterwards the samples
 * left in the buffer must be finite.
 */
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancer.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFader.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPanner.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiter.hpp"

#include "support/NodeGraph.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using MixingNodes = testkit::NodeGraph;

// Every mixing node renders through the engine without allocating or freeing on the render
// thread, also while its parameters move and (for the fader) automation points come due.
TEST_F(MixingNodes, RenderThroughTheEngineWithoutAllocating)
{
    struct Case {
        const char* name;
        std::function<std::shared_ptr<VLNode>(const std::shared_ptr<VLNode>&)> make;
        std::function<void(VLNode&)> move;
    };
    const Case cases[] = {
        {"panner", [](auto& in) { return VLPanner::create(in, 0.2); },
         [](VLNode& n) { static_cast<VLPanner&>(n).setPan(-0.7); }},
        {"limiter", [](auto& in) { return VLStereoFieldLimiter::create(in, 0.2); },
         [](VLNode& n) { static_cast<VLStereoFieldLimiter&>(n).setAmount(0.9); }},
        {"fader", [](auto& in) { return VLFader::create(in, 0.5); },
         [](VLNode& n) {
             auto& f = static_cast<VLFader&>(n);
             f.setGain(0.8);
             // The last point lies at 63 * 37 = 2331, well inside the 4608 frames rendered in
             // total, so points come due during the counted renders. Each 16-frame ramp ends
             // before the next point, 37 frames later.
             for (int i = 0; i < 64; ++i) f.addAutomationPoint(0.1 * (i % 10), i * 37, 0, 16, 2.0, 0.5, 4u);
             f.startAutomation(AVAudioTime::withSampleTime(0, 44100), std::nullopt);
         }},
        {"balancer", [](auto& in) {
             // The balancer takes a second signal, so it gets its own source node with a different
             // level.
             auto comparator = std::make_shared<VLNode>(std::make_shared<testkit::PairSource>(0.3f, 0.1f), true);
             return VLBalancer::create(in, comparator);
         },
         [](VLNode& n) { static_cast<VLBalancer&>(n).stop(); }},
    };
    for (const auto& c : cases) {
        SetUp();
        auto node = c.make(source);
        play(node->outputNode());
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 4096);
        // This first render happens before the watch exists, so one-time setup work in the engine
        // is not counted.
        ASSERT_TRUE(engine->renderOffline(512, *buffer).has_value()) << c.name;
        // The change is made before the watch starts, which leaves the setters free to allocate on
        // the calling thread.
        c.move(*node);
        testkit::RenderAllocationWatch watch;
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(engine->renderOffline(512, *buffer).has_value()) << c.name;
        EXPECT_EQ(watch.allocations(), 0u) << c.name;
        EXPECT_EQ(watch.releases(), 0u) << c.name;
        for (std::uint32_t ch = 0; ch < 2; ++ch)
            for (std::uint32_t f = 0; f < 512; ++f)
                ASSERT_TRUE(std::isfinite(buffer->floatChannelData()[ch][f])) << c.name;
        // The cast gives null for the other nodes. Automation is stopped before the graph it
        // drives is torn down.
        if (auto fader = std::dynamic_pointer_cast<VLFader>(node)) fader->stopAutomation();
        TearDown();
    }
}

} // namespace
