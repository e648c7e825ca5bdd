/*
 * Builds small parameter families on the node kit and checks them at each layer: kernel, audio
 * unit and node. The table in TrimParameters gives TrimDSP its defaults, clamping and ramping,
 * TrimAudioUnit its parameter tree and Trim its starting values, so one set of rows is tested from
 * several sides. Values set on the node travel through the unit and are read back there by
 * address. FlagParameters serves a compile-time check and is never rendered.
 */
#include "framework/core/VLNodeKit.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/core/VLNodeDSP.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A family written as the kit's header shows: a gain per side, both ramped, the left one
// clamped by the kernel, and a mode that does not glide.
struct TrimParameters {
    // rampDuration has an address but no row in the table. The kernel still answers to it, while
    // the unit's tree holds just the rows.
    enum Address : AUParameterAddress { left = 0, right = 1, mode = 2, rampDuration = 3 };
    // The fields after the default value are the flags, whether the row ramps and whether the
    // kernel clamps it. Fields left out take the defaults of VLNodeParameter, so the right trim
    // ramps but is not clamped.
    static constexpr VLNodeParameter table[] = {
        {"left", "Left Trim", left, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain, 1.0f,
         VLNodeParameter::kStandardFlags, true, true},
        {"right", "Right Trim", right, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain, 0.5f},
        {"mode", "Mode", mode, 0.0f, 3.0f, AudioUnitParameterUnit::Indexed, 2.0f, 0, false},
    };
};

class TrimDSP final : public VLNodeDSP<TrimParameters> {
public:
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        const Stretch s = stretch(frameCount, bufferOffset);
        // An empty stretch has to be turned away before its input and output lists are used.
        if (!s) return;
        // Returns before glide, so no gain is applied while the kernel is stopped.
        if (!started()) return passThrough(s);
        // glide calls back with one range of frames after another, from included and to excluded.
        // The gains are read once per range, so a ramp reaches the output as small steps and not
        // as a new gain on each frame.
        glide(s, [&](std::uint32_t from, std::uint32_t to) {
            const float gains[2] = {value(left), value(right)};
            // Channel 0 takes the left gain and each channel after it the right one, so a third
            // channel follows the right trim.
            for (std::uint32_t f = from; f < to; ++f)
                for (std::uint32_t c = 0; c < s.channels; ++c)
                    s.out->channel(c)[f] = s.in->channel(c)[f] * gains[c == 0 ? 0 : 1];
        });
    }
};

// Serves both unit types below as a template argument, and makeTrim wraps its raw pointer for the
// kernel tests.
VLDSPBase* createTrimDSP(int channels, double rate) { return makeNodeDSP<TrimDSP>(channels, rate); }

using TrimAudioUnit = VLNodeAudioUnit<TrimParameters, createTrimDSP>;

class Trim : public VLParameterNode<Trim, TrimAudioUnit, VLInput> {
public:
    static constexpr const char* kClassName = "Trim";
    static const AudioComponentDescription& ComponentDescription() {
        static const AudioComponentDescription description = effectComponentDescription("trim");
        return description;
    }
    static std::shared_ptr<Trim> create(double left, double right) {
        // The arguments fill the table's rows in order, left and then right. The mode gets none
        // and keeps its default of 2.
        std::shared_ptr<Trim> node(new Trim({left, right}));
        EXPECT_TRUE(node->instantiate(nullptr));
        return node;
    }
    double left() const noexcept { return value(TrimParameters::left); }
    void setLeft(double v) { setValue(TrimParameters::left, v); }
    // A push sends the value even if it equals the current one, whereas setValue stays silent when
    // nothing changes.
    void pushRight(double v) { pushValue(TrimParameters::right, v); }

private:
    using VLParameterNode::VLParameterNode;
};

// A family without a ramp-duration address has no ramp-duration accessor on its node.
struct FlagParameters {
    enum Address : AUParameterAddress { flag = 0 };
    static constexpr VLNodeParameter table[] = {
        {"flag", "Flag", flag, 0.0f, 1.0f, AudioUnitParameterUnit::Boolean, 0.0f}};
};
using FlagAudioUnit = VLNodeAudioUnit<FlagParameters, createTrimDSP>;
// Named just for the static_assert below. No object of it is created, so it needs neither a class
// name nor a component description.
class FlagNode : public VLParameterNode<FlagNode, FlagAudioUnit> {};
// The call is checked and not run. A node without the member makes the concept false instead of
// stopping the build, which is what lets the test state that the accessor is absent.
template <class Node>
concept HasRampDuration = requires(Node& n) { n.setRampDuration(1.0); };
static_assert(!HasRampDuration<FlagNode>);
static_assert(HasRampDuration<Trim>);

std::unique_ptr<VLDSPBase> makeTrim(int channels, double rate) {
    return std::unique_ptr<VLDSPBase>(createTrimDSP(channels, rate));
}

TEST(VLNodeDSP, PassesTheSharedKernelChecks) {
    testkit::KernelKitOptions options;
    options.name = "kit kernel";
    options.make = makeTrim;
    options.configure = [](VLDSPBase& k) {
        k.setParameter(TrimParameters::left, 1.5f, true);
        k.setParameter(TrimParameters::rampDuration, 0.05f, false);
    };
    // The ramp lasts 0.05 s x 44100 = 2205 frames and the gain moves by 1.0 in total, so 8 / 2205
    // allows for eight frames of change, with a small margin for rounding.
    options.step = testkit::ParameterStep{TrimParameters::left, 0.5f, 1.5f, 2205, 8.0f / 2205.0f + 1e-5f, 0};
    testkit::runKernelChecks(options);
}

TEST(VLNodeDSP, TableGivesDefaultsClampingAndTheRampDurationAddress) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; AUParameterAddress address; float set; float read; };
    const Case cases[] = {
        {"a clamped row stops at its maximum", TrimParameters::left, 5.0f, 2.0f},
        {"a clamped row stops at its minimum", TrimParameters::left, -1.0f, 0.0f},
        {"an unclamped row takes any value", TrimParameters::right, 5.0f, 5.0f},
        {"an unknown address is ignored", 9, 5.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new kernel for each row lets the defaults be checked before the set, free of what the
        // row before it changed.
        auto kernel = makeTrim(2, 44100.0);
        EXPECT_EQ(kernel->getParameter(TrimParameters::left), 1.0f);
        EXPECT_EQ(kernel->getParameter(TrimParameters::right), 0.5f);
        EXPECT_EQ(kernel->getParameter(TrimParameters::mode), 2.0f);
        // The duration reads in seconds. The default is 10000 frames, which is about 0.227 s at
        // this rate.
        EXPECT_FLOAT_EQ(kernel->getParameter(TrimParameters::rampDuration), 10000.0f / 44100.0f);
        kernel->setParameter(c.address, c.set, true);
        EXPECT_EQ(kernel->getParameter(c.address), c.read);
    }
    auto kernel = makeTrim(2, 44100.0);
    kernel->setParameter(TrimParameters::left, nan, true);
    // isnan is needed here because a NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(kernel->getParameter(TrimParameters::left))) << "a NaN is not made a bound";
    kernel->setParameter(TrimParameters::rampDuration, 0.5f, false);
    EXPECT_FLOAT_EQ(kernel->getParameter(TrimParameters::rampDuration), 0.5f);
}

TEST(VLNodeDSP, RampedRowsGlideWhileARowThatDoesNotRampJumpsAtTheNextStep) {
    // A kernel that writes its mode on channel 1 shows when the mode changes.
    class ModeDSP final : public VLNodeDSP<TrimParameters> {
    public:
        // Writes channel 1 without looking at the channel count, so this kernel has to be made
        // with two channels.
        void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
            const Stretch s = stretch(frameCount, bufferOffset);
            if (!s) return;
            glide(s, [&](std::uint32_t from, std::uint32_t to) {
                for (std::uint32_t f = from; f < to; ++f) {
                    s.out->channel(0)[f] = value(left);
                    s.out->channel(1)[f] = value(mode);
                }
            });
        }
    };
    std::unique_ptr<VLDSPBase> kernel(makeNodeDSP<ModeDSP>(2, 44100.0));
    // The duration is set first so that the change to the left trim below uses it. At 441 frames
    // the ramp ends within the 512-frame cycle.
    kernel->setParameter(TrimParameters::rampDuration, 0.01f, false); // 441 frames, not for the mode
    kernel->setParameter(TrimParameters::left, 2.0f, false);
    kernel->setParameter(TrimParameters::mode, 0.0f, false);
    testkit::KernelBuffers buffers(2, 512);
    testkit::renderCycle(*kernel, &buffers.input(), buffers.output(), 512);
    EXPECT_EQ(buffers.outputChannel(1)[0], 0.0f) << "the first step takes the mode";
    EXPECT_EQ(buffers.outputChannel(0)[0], 1.0f);
    // The left trim climbs from its default of 1 to 2, so frame 200 is near 1 + 200 / 441 = 1.45
    // and frame 511 is past the end of the ramp.
    EXPECT_GT(buffers.outputChannel(0)[200], 1.0f);
    EXPECT_LT(buffers.outputChannel(0)[200], 2.0f);
    EXPECT_EQ(buffers.outputChannel(0)[511], 2.0f);
}

TEST(VLNodeAudioUnit, BuildsItsTreeFromTheTableAtTheRowDefaults) {
    auto made = AUAudioUnit::make<TrimAudioUnit>(Trim::ComponentDescription(), {});
    ASSERT_TRUE(made.has_value());
    // make returns a pointer to the base type, and the dynamic cast also proves that the object is
    // a TrimAudioUnit.
    auto unit = std::dynamic_pointer_cast<TrimAudioUnit>(*made);
    ASSERT_NE(unit, nullptr);
    const auto& tree = *unit->parameterTree();
    // The count matches the table exactly, so the ramp duration must not appear in the tree.
    ASSERT_EQ(tree.children().size(), std::size(TrimParameters::table));
    for (const VLNodeParameter& row : TrimParameters::table) {
        SCOPED_TRACE(row.identifier);
        auto p = tree[row.identifier];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->displayName(), row.displayName);
        EXPECT_EQ(p->address(), row.address);
        EXPECT_EQ(p->minValue(), row.minimum);
        EXPECT_EQ(p->maxValue(), row.maximum);
        EXPECT_EQ(p->unit(), row.unit);
        EXPECT_EQ(p->flags(), row.flags);
        EXPECT_EQ(p->value(), row.defaultValue);
        // Asks the unit for the same row by address, so the tree and the unit have to agree on the
        // default.
        EXPECT_EQ(unit->parameterWithAddress(row.address), row.defaultValue);
    }
    EXPECT_TRUE(unit->canProcessInPlace());
}

class VLParameterNodeTest : public ::testing::Test {
protected:
    // Gives each test a new engine before any node is created, so nothing attached by one test
    // carries over to the next.
    void SetUp() override { VLManager::setEngine(std::make_shared<AVAudioEngine>()); }
};

TEST_F(VLParameterNodeTest, SetsItsValuesAtOnceAndSendsOnlyChangesUnlessAPushIsAsked) {
    // Both values differ from the row defaults of 1 and 0.5, so the checks below cannot pass on
    // defaults alone.
    auto node = Trim::create(1.5, 0.25);
    ASSERT_NE(node->internalAU(), nullptr);
    auto& unit = *node->internalAU();
    EXPECT_EQ(unit.parameterWithAddress(TrimParameters::left), 1.5f) << "immediate, not a ramp target";
    EXPECT_EQ(unit.parameterWithAddress(TrimParameters::right), 0.25f);
    EXPECT_EQ(unit.parameterWithAddress(TrimParameters::mode), 2.0f) << "a row without an argument keeps its default";
    std::vector<std::pair<AUParameterAddress, AUValue>> sent;
    // Added after the node is created, so the starting values are not recorded. The lambda holds
    // sent by reference, which therefore has to outlive the sets below.
    unit.parameterTree()->tokenByAddingParameterObserver([&](AUParameterAddress a, AUValue v) { sent.emplace_back(a, v); });
    node->setLeft(1.5);
    EXPECT_TRUE(sent.empty());
    node->setLeft(0.75);
    // The right trim is already 0.25. It appears in the expected list because a push skips the
    // comparison with the current value, unlike the first setLeft above.
    node->pushRight(0.25);
    const std::vector<std::pair<AUParameterAddress, AUValue>> expected = {{0, 0.75f}, {1, 0.25f}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(node->left(), 0.75);
    node->setRampDuration(0.5);
    // A single call on the node has to reach both the unit's own property and the value read back
    // at the ramp-duration address.
    EXPECT_EQ(unit.rampDuration, 0.5);
    EXPECT_FLOAT_EQ(unit.parameterWithAddress(TrimParameters::rampDuration), 0.5f);
    EXPECT_EQ(node->rampDuration(), 0.5);
}

} // namespace
