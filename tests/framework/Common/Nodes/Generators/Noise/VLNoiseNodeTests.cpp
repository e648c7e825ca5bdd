/*
 * Checks the three noise nodes from the outside: the parameter tree their audio units publish, the
 * values that reach the kernel, and the sound that comes out of an engine. The node checks live in
 * one template, run for each noise on the same fixture and therefore on the same engine, one node
 * after the other. The left channel of each run is handed back to the test, which compares the
 * noises with one another. A last test makes instantiation fail and looks at the node that
 * remains.
 */
#include "framework/Common/Nodes/Generators/Noise/BrownianNoise/VLBrownianNoise.hpp"
#include "framework/Common/Nodes/Generators/Noise/PinkNoise/VLPinkNoise.hpp"
#include "framework/Common/Nodes/Generators/Noise/WhiteNoise/VLWhiteNoise.hpp"
#include "framework/Common/Nodes/Generators/GeneratorGraph.hpp"
#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = VLNoiseParameters;
using NoiseGraph = gentest::GeneratorGraph;

// A failed ASSERT returns from this function only, so the units after it are still checked.
template <class Unit>
void expectNoiseTree(const AudioComponentDescription& description) {
    auto unit = gentest::makeUnit<Unit>(description);
    ASSERT_NE(unit, nullptr);
    gentest::expectGeneratorTree(*unit, {{"amplitude", "Amplitude", 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 1.0f}});
}

TEST(VLNoiseAudioUnits, EachPublishesOneAmplitudeFromZeroToOne) {
    expectNoiseTree<VLWhiteNoiseAudioUnit>(VLWhiteNoise::ComponentDescription());
    expectNoiseTree<VLPinkNoiseAudioUnit>(VLPinkNoise::ComponentDescription());
    expectNoiseTree<VLBrownianNoiseAudioUnit>(VLBrownianNoise::ComponentDescription());
}

// `checkNoiseNode` is a free template, so it works through these public methods, which forward to
// the helpers inherited from the graph fixture.
class NoiseNodes : public NoiseGraph {
public:
    auto observeUnit(AUAudioUnit& unit) { return observe(unit); }
    void playNode(const std::shared_ptr<AVAudioNode>& node) {
        // The engine may still be running from the node checked before, so it is stopped before
        // the next one is played.
        engine->stop();
        play(node);
    }
    void appendRender(std::vector<float>& left, std::vector<float>& right) { append(render(4096), left, right); }
};

// The node pattern the three noise nodes share, run on one of them.
template <class Node>
void checkNoiseNode(NoiseNodes& graph, const char* name, const char* subtype, std::vector<float>& left) {
    SCOPED_TRACE(name);
    auto node = Node::create(0.5);
    EXPECT_EQ(AUAudioUnit::registration(Node::ComponentDescription())->name, std::string("Local ") + name);
    EXPECT_EQ(Node::ComponentDescription(), generatorComponentDescription(subtype));
    ASSERT_NE(node->internalAU(), nullptr);
    VLAudioUnitBase& unit = *node->internalAU();
    EXPECT_EQ(unit.parameterWithAddress(P::amplitude), 0.5f);
    EXPECT_FLOAT_EQ(unit.parameterWithAddress(P::rampDuration), 10000.0f / 44100.0f) << "the ramp duration is not sent";
    EXPECT_TRUE(node->isStarted());

    // The node keeps the 2 it was given, although the kernel limits its own amplitude to 1.
    node->setAmplitude(2.0);
    EXPECT_EQ(node->amplitude(), 2.0);
    // Observation starts after the first change to 2, so an empty list shows that setting the same
    // value again sends nothing.
    auto sent = graph.observeUnit(unit);
    node->setAmplitude(2.0);
    EXPECT_TRUE(sent->empty());
    node->setRampDuration(node->rampDuration());
    // The value already held is sent too: the kernel's ramps now last that many whole frames.
    EXPECT_FLOAT_EQ(unit.parameterWithAddress(P::rampDuration),
                    float(std::floor(44100.0f * float(node->rampDuration())) / 44100.0));

    graph.playNode(node->outputNode());
    node->setRampDuration(0.0);
    std::vector<float> right;
    // `left` and `right` grow inside the watched loop and the count must still be 0, so the watch
    // cannot be counting the test's own vector growth.
    testkit::RenderAllocationWatch watch;
    for (int i = 0; i < 4; ++i) graph.appendRender(left, right);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(left, right);
    node->stop();
    EXPECT_FALSE(node->isStarted());
    std::vector<float> quietLeft, quietRight;
    graph.appendRender(quietLeft, quietRight);
    for (float x : quietLeft) ASSERT_EQ(x, 0.0f);
    node->detach();
}

TEST_F(NoiseNodes, EachNoiseNodeSoundsFromConstructionAndStopsToSilence) {
    std::vector<float> white, pink, brown;
    checkNoiseNode<VLWhiteNoise>(*this, "VLWhiteNoise", "wnoz", white);
    checkNoiseNode<VLPinkNoise>(*this, "VLPinkNoise", "pink", pink);
    checkNoiseNode<VLBrownianNoise>(*this, "VLBrownianNoise", "bron", brown);
    // Amplitude 2 is held at 1 by the kernels: white noise peaks near 1, never above.
    double peak = 0.0;
    // The peak is taken over 4 x 4096 = 16384 frames, and absolute values let a negative sample
    // count as well.
    for (float x : white) peak = std::max(peak, double(std::fabs(x)));
    EXPECT_GT(peak, 0.99);
    EXPECT_LE(peak, 1.0);
    EXPECT_NE(white, pink);
    EXPECT_NE(pink, brown);
}

TEST_F(NoiseNodes, FailedInstantiationLogsTheInitialiser) {
    platform::CapturedLog log;
    AUAudioUnit::setInstantiationFault(VLPinkNoise::ComponentDescription(), AUInstantiationFault::noParameterTree);
    auto node = VLPinkNoise::create(0.3);
    // The fault is set through a static call for this component and would outlast the node, so it
    // is cleared as soon as `create` returns.
    AUAudioUnit::setInstantiationFault(VLPinkNoise::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_TRUE(logged(log, "Parameter Tree Failed"));
    EXPECT_TRUE(logged(log, "init(amplitude:)"));
    EXPECT_EQ(node->amplitudeParameter(), nullptr);
    // There is no parameter to send to, yet the node still stores the new value and reads it back.
    node->setAmplitude(0.1);
    EXPECT_EQ(node->amplitude(), 0.1);
}

} // namespace
