/*
 * Runs four filters that share the VLPlatformFilterWrapper base through the same checks, using a
 * table that holds each one's factory, second parameter and limits. The constructor and the
 * setters are tested apart because they treat values differently: the constructor passes its
 * arguments on as given, while the setters clamp them. Where the writes matter, a recording unit
 * stands in for the platform's and keeps them in order; the remaining tests read the nodes, the
 * unit or rendered audio.
 */
#include "framework/Common/Nodes/Filters/HighPassFilter/VLHighPassFilter.hpp"
#include "framework/Common/Nodes/Filters/HighShelfFilter/VLHighShelfFilter.hpp"
#include "framework/Common/Nodes/Filters/LowPassFilter/VLLowPassFilter.hpp"
#include "framework/Common/Nodes/Filters/LowShelfFilter/VLLowShelfFilter.hpp"

#include "platform/audiounit/AudioUnitParameters.hpp"
#include "support/AllocationCounter.hpp"
#include "support/NodeGraph.hpp"
#include "support/RecordingEffectUnit.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using testkit::RecordingUnits;
using Writes = std::vector<std::pair<AudioUnitParameterID, float>>;

// One member of the family, made and driven through its own names.
struct Member {
    // Used in failure messages, because the tests loop over all members in one body.
    const char* name;
    AudioComponentDescription description;
    // Returns the base type, so the tests can handle every member alike; the arguments are input,
    // cutoff and second value.
    std::function<std::shared_ptr<VLPlatformFilterWrapper>(std::shared_ptr<VLNode>, double, double)> make;
    std::function<void(VLPlatformFilterWrapper&, double)> setSecond;
    std::function<double(const VLPlatformFilterWrapper&)> second;
    double defaultCutoff;
    double cutoffBelowRange, cutoffLower; // a cutoff under the range and where it lands
    double cutoffUpper;                   // where 30000 Hz lands
    // Values past either end of the second parameter's range, each with the limit it lands on. For
    // a resonance, 50 lands on 40 and -30 on -20.
    double secondOver, secondUpper;
    double secondUnder, secondLower;
    // When true, the constructor writes parameter 1 before parameter 0; in the table this holds
    // for the low-pass only.
    bool writesSecondFirst;
};

// The setter and getter are template arguments, so the lambdas need no captures and can name them
// directly. Their static_cast is valid only for a node made by the same Member's `make`; a node of
// another class would give undefined behaviour.
template <class Node, void (Node::*Set)(double), double (Node::*Get)() const>
Member member(const char* name, double defaultCutoff, double below, double lower, double cutoffUpper, double over,
              double upper, double under, double secondLower, bool secondFirst) {
    return {name,
            Node::ComponentDescription(),
            [](std::shared_ptr<VLNode> input, double cutoff, double second) {
                return std::make_shared<Node>(std::move(input), cutoff, second);
            },
            [](VLPlatformFilterWrapper& n, double v) { (static_cast<Node&>(n).*Set)(v); },
            [](const VLPlatformFilterWrapper& n) { return (static_cast<const Node&>(n).*Get)(); },
            defaultCutoff, below, lower, cutoffUpper, over, upper, under, secondLower, secondFirst};
}

// The order matters: the first test pairs these entries by position with its list of subtypes, so
// a new member needs an entry in both.
std::vector<Member> members() {
    return {
        member<VLHighPassFilter, &VLHighPassFilter::setResonance, &VLHighPassFilter::resonance>(
            "high-pass", 6900, -3, 0, 22050, 50, 40, -30, -20, false),
        member<VLLowPassFilter, &VLLowPassFilter::setResonance, &VLLowPassFilter::resonance>(
            "low-pass", 6900, 5, 10, 22050, 50, 40, -30, -20, true),
        member<VLLowShelfFilter, &VLLowShelfFilter::setGain, &VLLowShelfFilter::gain>(
            "low shelf", 80, 5, 10, 200, 50, 40, -50, -40, false),
        member<VLHighShelfFilter, &VLHighShelfFilter::setGain, &VLHighShelfFilter::gain>(
            "high shelf", 10000, 5000, 10000, 22050, 50, 40, -50, -40, false),
    };
}

using PlatformFilterWrappers = testkit::NodeGraph;

TEST_F(PlatformFilterWrappers, EachIsMadeFromItsDescriptionWithItsDefaults) {
    const char* subtypes[] = {"hpas", "lpas", "lshf", "hshf"};
    int i = 0;
    for (const auto& m : members()) {
        EXPECT_EQ(m.description, (AudioComponentDescription{platform::fourCharCode("aufx"),
                                                            platform::fourCharCode(subtypes[i++]),
                                                            platform::fourCharCode("appl"), 0, 0}))
            << m.name;
        auto node = m.make(source, m.defaultCutoff, 0);
        ASSERT_NE(node->internalEffect(), nullptr) << m.name;
        EXPECT_EQ(node->internalEffect()->auAudioUnit()->componentDescription(), m.description) << m.name;
        EXPECT_DOUBLE_EQ(node->dryWetMix(), 1.0) << m.name;
    }
}

TEST_F(PlatformFilterWrappers, InitialiserWritesItsArgumentsUnclampedInTheMembersOrder) {
    for (const auto& m : members()) {
        // Must exist before the node is made, so that the unit created for this description is one
        // that records. It lasts for one pass of the loop, so each member gets its own.
        RecordingUnits recording(m.description);
        auto node = m.make(source, 30000, 99);
        auto* unit = RecordingUnits::of(node->internalEffect());
        ASSERT_NE(unit, nullptr) << m.name;
        // Compares the whole list, so an extra or repeated write fails as well. The low-pass must
        // give {1, 99} and then {0, 30000}, with both numbers unclamped.
        EXPECT_EQ(unit->writes, m.writesSecondFirst ? (Writes{{1, 99}, {0, 30000}}) : (Writes{{0, 30000}, {1, 99}}))
            << m.name;
        EXPECT_DOUBLE_EQ(node->cutoffFrequency(), 30000) << m.name;
        EXPECT_DOUBLE_EQ(m.second(*node), 99) << m.name;
    }
}

TEST_F(PlatformFilterWrappers, SettersClampToEachMembersRanges) {
    for (const auto& m : members()) {
        RecordingUnits recording(m.description);
        auto node = m.make(source, m.defaultCutoff, 0);
        auto* unit = RecordingUnits::of(node->internalEffect());
        struct Case {
            const char* what;
            std::function<void()> set;
            std::function<double()> get;
            AudioUnitParameterID id;
            double expected;
        };
        // The lambdas capture `node` and `m` by reference, so the cases can be used only within
        // this pass of the loop.
        const Case cases[] = {
            {"cutoff above", [&] { node->setCutoffFrequency(30000); }, [&] { return node->cutoffFrequency(); }, 0, m.cutoffUpper},
            {"cutoff below", [&] { node->setCutoffFrequency(m.cutoffBelowRange); },
             [&] { return node->cutoffFrequency(); }, 0, m.cutoffLower},
            {"second above", [&] { m.setSecond(*node, m.secondOver); }, [&] { return m.second(*node); }, 1, m.secondUpper},
            {"second below", [&] { m.setSecond(*node, m.secondUnder); }, [&] { return m.second(*node); }, 1, m.secondLower},
        };
        for (const auto& c : cases) {
            c.set();
            EXPECT_DOUBLE_EQ(c.get(), c.expected) << m.name << ": " << c.what;
            // Checks that the clamped value also reached the unit, whose parameters are floats.
            // For the low shelf a cutoff of 30000 must arrive as 200.
            EXPECT_FLOAT_EQ(unit->last(c.id), static_cast<float>(c.expected)) << m.name << ": " << c.what;
        }
    }
}

TEST_F(PlatformFilterWrappers, TheHighPassTakesFiveHertzAndTheUnitKeepsAtLeastTen) {
    // The node's range starts at 0, so 5 is kept and -3 becomes 0. The unit has a higher floor and
    // reports 10, so below 10 Hz the node and the unit disagree.
    auto node = std::make_shared<VLHighPassFilter>(source);
    node->setCutoffFrequency(5);
    EXPECT_DOUBLE_EQ(node->cutoffFrequency(), 5);
    node->setCutoffFrequency(-3);
    EXPECT_DOUBLE_EQ(node->cutoffFrequency(), 0);
    // Starts at a number the unit cannot report here, so a call that leaves it unwritten fails the
    // check.
    AudioUnitParameterValue value = -1;
    AudioUnitGetParameter(node->internalEffect()->audioUnit(), 0, kAudioUnitScope_Global, 0, &value);
    EXPECT_FLOAT_EQ(value, 10.0f);
}

TEST_F(PlatformFilterWrappers, MixStartStopAndDetachFollowTheFrame) {
    auto node = std::make_shared<VLLowShelfFilter>(source);
    node->setDryWetMix(0.25);
    // The dry branch gets the remainder of the mix: 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(node->inputGain()->volume(), 0.75);
    node->stop();
    node->setDryWetMix(0.9); // replaced at the next start
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.25);
    // Starting a node that is already running must leave its mix as it is.
    node->start();
    EXPECT_DOUBLE_EQ(node->dryWetMix(), 0.25);
    node->detach();
    EXPECT_FALSE(node->isStarted());
    EXPECT_EQ(node->inputMixer()->avAudioNode()->engine(), nullptr);
    EXPECT_EQ(node->internalEffect()->engine(), nullptr);
}

TEST_F(PlatformFilterWrappers, TheInstrumentsHighPassBlocksAConstantWithoutAllocating) {
    auto node = std::make_shared<VLHighPassFilter>(source, 6900, 0);
    play(node->avAudioNode());
    // Lets the filter settle after the constant begins, and gets any first-time allocation done
    // before the watch is created.
    render(2048);
    testkit::RenderAllocationWatch watch;
    auto buffer = render(256);
    EXPECT_EQ(watch.allocations(), 0u);
    // Looks at the last frame of the block, where whatever is left of the settling is smallest.
    EXPECT_NEAR(buffer->floatChannelData()[0][255], 0.0f, 1e-5f);
    // The samples of 1.0 and 0.5 expected below are the source's own left and right levels, so
    // they show that the input now passes unfiltered.
    node->stop(); // the dry branch at unity
    buffer = render(256);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][255], 1.0f);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][255], 0.5f);
}

} // namespace
