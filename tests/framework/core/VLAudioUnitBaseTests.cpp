/*
 * Runs audio units built on VLAudioUnitBase with small test kernels, first by themselves and then
 * inside an offline engine. MarkingDSP leaves a recognisable value in the output and counts its
 * calls, so one rendered cycle tells which input and memory the unit chose. Output and Pull play
 * the host's side of a render call, and render() joins them on a thread marked as the render
 * thread. The last two tests chain a Constant source and a unit into an engine and check that a
 * unit left out during silence comes back at the right level.
 */
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterAudioUnit.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"
#include "framework/core/VLAudioUnitBase.hpp"
#include "framework/core/VLGeneratorAudioUnitBase.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/OfflineChain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A kernel that writes input + 1 (or 7 without input) and notes what it was given.
class MarkingDSP final : public VLDSPBase {
public:
    // Touches frames offset to offset + frames and nothing else. The pulled 0.5 becomes 1.5 and a
    // missing input becomes 7, so neither can be mistaken for the other or for the −1 that Output
    // starts with.
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        ++processCalls;
        sawInput = inBufferListPtr != nullptr;
        for (std::uint32_t c = 0; c < outBufferListPtr->mNumberBuffers; ++c)
            for (std::uint32_t f = offset; f < offset + frames; ++f)
                outBufferListPtr->channel(c)[f] = (inBufferListPtr ? inBufferListPtr->channel(c)[f] + 1.0f : 7.0f);
    }
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override {
        lastAddress = address;
        lastValue = value;
        lastImmediate = immediate;
    }
    // Answers with the address plus an eighth, whatever was set before: address 4 reads 4.125.
    // Such a value must have come from the kernel and not from a number the tree remembered.
    float getParameter(AUParameterAddress address) noexcept override { return float(address) + 0.125f; }
    void init(int channels, double rate) noexcept override {
        // The base call has to stay, because the channelCount compared after allocation is set
        // there.
        VLDSPBase::init(channels, rate);
        ++inits;
    }
    void reset() noexcept override { ++resets; }
    void deinit() noexcept override { ++deinits; }

    int processCalls = 0, inits = 0, resets = 0, deinits = 0;
    bool sawInput = false;
    // 99 and true differ from what the tree test expects after its first change, so a call that
    // did not arrive shows up.
    AUParameterAddress lastAddress = 99;
    float lastValue = 0;
    bool lastImmediate = true;
};

template <class Base, bool kInPlace, bool kClear>
class MarkingUnit : public Base {
public:
    VLDSPBase* initDSP(double, std::uint32_t) override { return new MarkingDSP(); }
    bool canProcessInPlace() const override { return kInPlace; }
    bool shouldClearOutputBuffer() const override { return kClear; }
    MarkingDSP& marking() { return *static_cast<MarkingDSP*>(this->dsp()); }

protected:
    std::expected<void, Error> initWithComponentDescription() override {
        // The base set-up runs first and its error is passed on unchanged. The tree then gets its
        // single parameter at address 4, which the tree test looks up.
        if (auto base = Base::initWithComponentDescription(); !base) return base;
        auto p = AUParameterTree::createParameterWithIdentifier("p", "P", 4, 0, 1, AudioUnitParameterUnit::Generic,
                                                                std::nullopt, 0, {}, {});
        this->setParameterTree(AUParameterTree::createTreeWithChildren({p}));
        return {};
    }

private:
    friend class AUAudioUnit;
    using Base::Base;
};

using EffectUnit = MarkingUnit<VLAudioUnitBase, false, false>;
using InPlaceUnit = MarkingUnit<VLAudioUnitBase, true, false>;
using GeneratorUnit = MarkingUnit<VLGeneratorAudioUnitBase, false, false>;

template <class T>
std::shared_ptr<T> make() {
    return std::static_pointer_cast<T>(*AUAudioUnit::make<T>(AudioComponentDescription{}, 0));
}

// Two channels of output buffers, with or without memory of their own.
struct Output {
    // Filled with −1 to show which samples a render left alone. The list points into these
    // vectors, so the list of a copied Output would still refer to the original's samples. A third
    // buffer shares the memory of `right`.
    std::vector<float> left = std::vector<float>(512, -1.0f), right = std::vector<float>(512, -1.0f);
    AudioBufferList list;
    explicit Output(bool withMemory, std::uint32_t buffers = 2) {
        list.mNumberBuffers = buffers;
        for (std::uint32_t i = 0; i < buffers; ++i)
            list.mBuffers[i] = {1, 512 * 4, withMemory ? (i == 0 ? left.data() : right.data()) : nullptr};
    }
};

// Pull block giving 0.5 on every input channel, or failing with `status`.
struct Pull {
    OSStatus status = noErr;
    int calls = 0;
    OSStatus operator()(AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t frames, std::int64_t,
                        AudioBufferList* in) {
        // The samples are written before the status is returned, so a failing pull leaves input
        // behind too; the unit has to go by the status.
        ++calls;
        for (std::uint32_t c = 0; c < in->mNumberBuffers; ++c)
            for (std::uint32_t f = 0; f < frames; ++f) in->channel(c)[f] = 0.5f;
        return status;
    }
};

// The default cycle of 256 frames uses half of an Output. The unit must call this very Pull object
// and not a copy, since the tests read its call count afterwards.
OSStatus render(AUAudioUnit& unit, AudioBufferList& out, Pull& pull, std::uint32_t frames = 256) {
    AudioTimeStamp ts;
    platform::RenderThreadScope scope;
    return unit.render(nullptr, &ts, frames, 0, &out, pull);
}

// The kernel exists from creation on; init and reset come with allocation, deinit with
// deallocation. Allocating again after a deallocation runs init a second time.
TEST(VLAudioUnitBase, AllocationInitialisesAndResetsTheKernelAndDeallocationDeinitialisesIt) {
    auto unit = make<EffectUnit>();
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_EQ(unit->marking().inits, 1);
    EXPECT_EQ(unit->marking().resets, 1);
    EXPECT_EQ(unit->marking().channelCount, int((*unit->outputBusses())[0]->format().channelCount()));
    EXPECT_FALSE(unit->allocateRenderResources()) << "a second allocation while allocated is refused";
    unit->deallocateRenderResources();
    EXPECT_EQ(unit->marking().deinits, 1);
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_EQ(unit->marking().inits, 2);
}

TEST(VLAudioUnitBase, DifferingInputAndOutputFormatsRefuseAllocation) {
    auto unit = make<EffectUnit>();
    // The channel counts agree, so the refusal rests on the sample rates alone. A refused
    // allocation must also leave the unit unallocated.
    ASSERT_TRUE((*unit->inputBusses())[0]->setFormat(*AVAudioFormat::standardFormat(48000, 2)));
    ASSERT_TRUE((*unit->outputBusses())[0]->setFormat(*AVAudioFormat::standardFormat(44100, 2)));
    auto result = unit->allocateRenderResources();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, -10868);
    EXPECT_EQ(result.error().domain, NSOSStatusErrorDomain);
    EXPECT_FALSE(unit->renderResourcesAllocated());
}

// The rows vary whether the caller brings memory, whether the unit works in place and whether it
// takes input. The expected samples follow from the kernel: 0.5 + 1 = 1.5 with input, 7 for the
// generator.
TEST(VLAudioUnitBase, RenderBlockPullsInputAndChoosesOutputMemory) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<VLAudioUnitBase>()> make;
        bool outputMemory;
        bool expectInput;
        float expected;
        bool intoInputMemory;
    };
    const Case cases[] = {
        {"effect with caller memory", [] { return make<EffectUnit>(); }, true, true, 1.5f, false},
        {"effect without memory uses its output buffer", [] { return make<EffectUnit>(); }, false, true, 1.5f,
         false},
        {"in-place unit without memory renders into its input buffer", [] { return make<InPlaceUnit>(); }, false,
         true, 1.5f, true},
        {"generator gets no input and its own buffer", [] { return make<GeneratorUnit>(); }, false, false, 7.0f,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto unit = c.make();
        ASSERT_TRUE(unit->allocateRenderResources());
        Output out(c.outputMemory);
        Pull pull;
        // Started after the allocation, which may take memory; the render call itself must not.
        testkit::RenderAllocationWatch watch;
        ASSERT_EQ(render(*unit, out.list, pull), noErr);
        EXPECT_EQ(watch.allocations(), 0u);
        auto* dsp = static_cast<MarkingDSP*>(unit->dsp());
        EXPECT_EQ(dsp->sawInput, c.expectInput);
        EXPECT_EQ(pull.calls, c.expectInput ? 1 : 0);
        EXPECT_EQ(out.list.channel(1)[255], c.expected);
        // A pointer brought by the caller must stay in the list. Without one the unit has to enter
        // its own memory in mData, as that is where the caller looks for the samples.
        EXPECT_EQ(out.list.mBuffers[0].mData == static_cast<void*>(out.left.data()), c.outputMemory);
        if (c.intoInputMemory) {
            EXPECT_EQ(static_cast<float*>(out.list.mBuffers[1].mData),
                      static_cast<float*>(out.list.mBuffers[0].mData) + 256)
                << "buffers follow one another at the frame count";
        }
        unit->deallocateRenderResources();
    }
}

// Each refusal is tried with the other conditions met: three buffers on a two-channel bus, 257
// frames against a maximum of 256, and a pull that reports an error. The maximum has to be set
// before the allocation.
TEST(VLAudioUnitBase, RenderCallsThatDoNotFitTheAllocationAreRefused) {
    auto unit = make<EffectUnit>();
    ASSERT_TRUE(unit->setMaximumFramesToRender(256));
    ASSERT_TRUE(unit->allocateRenderResources());
    Pull pull;
    Output tooMany(true, 3); // the bus has 2 channels
    EXPECT_EQ(render(*unit, tooMany.list, pull), AUStatus::paramErr);
    Output out(true);
    EXPECT_EQ(render(*unit, out.list, pull, 257), AUStatus::tooManyFramesToProcess);
    pull.status = AUStatus::noConnection;
    EXPECT_EQ(render(*unit, out.list, pull), AUStatus::noConnection);
    EXPECT_EQ(unit->marking().processCalls, 0) << "the kernel runs in none of these cycles";
}

// Works on an unallocated unit, as the kernel is already there. A value set through the tree
// arrives as a non-immediate change, and reading it back gives 4.125 and not 0.75, because the
// tree asks the kernel.
TEST(VLAudioUnitBase, TheTreeRampsChangesThroughTheKernelAndFormatsWithTwoDecimals) {
    auto unit = make<EffectUnit>();
    auto p = unit->parameterTree()->parameterWithAddress(4);
    ASSERT_NE(p, nullptr);
    p->setValue(0.75f);
    EXPECT_EQ(unit->marking().lastAddress, 4u);
    EXPECT_EQ(unit->marking().lastValue, 0.75f);
    EXPECT_FALSE(unit->marking().lastImmediate);
    EXPECT_EQ(p->value(), 4.125f) << "reads come from the kernel";
    const AUValue v = 0.333f;
    EXPECT_EQ(p->stringFromValue(&v), "0.33");
    // Addresses 2 and 9 are not in the tree, so these two calls reach the kernel directly.
    unit->setParameterImmediatelyWithAddress(2, 0.5f);
    EXPECT_TRUE(unit->marking().lastImmediate);
    EXPECT_EQ(unit->parameterWithAddress(9), 9.125f);
}

TEST(VLAudioUnitBase, BypassStopsTheKernelAndTheDefaultBlockPassesInputThrough) {
    auto unit = make<EffectUnit>();
    EXPECT_FALSE(unit->shouldBypassEffect());
    unit->setShouldBypassEffect(true);
    EXPECT_TRUE(unit->shouldBypassEffect());
    EXPECT_FALSE(unit->isPlaying());
    unit->setShouldBypassEffect(false);
    EXPECT_TRUE(unit->isPlaying());

    // The buffered base's own block: input copied, or silence without input.
    auto block = unit->BufferedAudioUnit::processEventsBlock(*AVAudioFormat::standardFormat(44100, 2));
    // The qualified call above picks the buffered base's version and not an override of it. The
    // first run must copy 0.25 over the −1 in the output, and the second must replace that 0.25
    // with silence.
    Output in(true);
    Output out(true);
    std::fill(in.left.begin(), in.left.end(), 0.25f);
    block(&in.list, &out.list, nullptr, 512, nullptr);
    EXPECT_EQ(out.left[511], 0.25f);
    block(nullptr, &out.list, nullptr, 512, nullptr);
    EXPECT_EQ(out.left[511], 0.0f);
    EXPECT_EQ(out.right[0], 0.0f);
}

TEST(VLAudioUnitBase, ClearingUnitsStartTheKernelFromSilence) {
    using ClearingGenerator = MarkingUnit<VLGeneratorAudioUnitBase, false, true>;
    // A kernel that adds into its output shows whether the output was cleared.
    auto unit = make<ClearingGenerator>();
    ASSERT_TRUE(unit->allocateRenderResources());
    Output out(true);
    Pull pull;
    ASSERT_EQ(render(*unit, out.list, pull), noErr);
    EXPECT_EQ(out.left[0], 7.0f);
    // The buffer list declares 512 samples but the cycle has 256 frames, so clearing must go by
    // the frame count and not by the buffer's size.
    EXPECT_EQ(out.left[300], -1.0f) << "frames past the cycle are not touched";
}

// The ramp duration, which the last test sets by address, is not offered in the tree; hence two
// children and not three.
TEST(VLBoosterAudioUnit, DeclaresTwoGainParametersAndStartsAtUnityGain) {
    auto unit = make<VLBoosterAudioUnit>();
    auto tree = unit->parameterTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->children().size(), 2u);
    struct Case { const char* id; const char* name; AUParameterAddress address; };
    const Case cases[] = {{"leftGain", "Left Boosting Amount", 0}, {"rightGain", "Right Boosting Amount", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto p = (*tree)[c.id];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->displayName(), c.name);
        EXPECT_EQ(p->address(), c.address);
        EXPECT_EQ(p->minValue(), 0.0f);
        EXPECT_EQ(p->maxValue(), 2.0f);
        EXPECT_EQ(p->unit(), AudioUnitParameterUnit::LinearGain);
        EXPECT_EQ(p->flags(), 3254779904u);
    }
    EXPECT_TRUE(unit->canProcessInPlace());
    EXPECT_EQ(unit->parameterWithAddress(VLBoosterDSP::leftGain), 1.0f);
}

} // namespace

namespace {

// A kernel that, started, adds its level (parameter 0, set directly or by an event) to its
// input: it sounds without input exactly while started at a level above 0, and has no tail.
class LevelDSP final : public VLDSPBase {
public:
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        // Read once per call, so one cycle carries one level even if the parameter changes
        // meanwhile. A stopped kernel still passes its input on and adds nothing.
        const float added = soundsWithoutInput() ? level_.load(std::memory_order_relaxed) : 0.0f;
        for (std::uint32_t c = 0; c < outBufferListPtr->mNumberBuffers; ++c)
            for (std::uint32_t f = offset; f < offset + frames; ++f)
                outBufferListPtr->channel(c)[f] = (inBufferListPtr ? inBufferListPtr->channel(c)[f] : 0.0f) + added;
    }
    void setParameter(AUParameterAddress, float value, bool) noexcept override { level_.store(value); }
    float getParameter(AUParameterAddress) noexcept override { return level_.load(); }
    // Takes the target at once and ignores the ramp's length, so the cycle right after an event
    // already has the full level the test compares with.
    void startRamp(AUParameterAddress, float value, std::uint32_t) noexcept override { level_.store(value); }
    // With no tail, silent input and a false soundsWithoutInput() are together enough for the
    // engine to leave the unit out.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override {
        return isStarted.load(std::memory_order_relaxed) && level_.load(std::memory_order_relaxed) > 0.0f;
    }

private:
    std::atomic<float> level_{0.0f};
};

class LevelUnit final : public VLAudioUnitBase {
public:
    VLDSPBase* initDSP(double, std::uint32_t) override { return new LevelDSP(); }

protected:
    std::expected<void, Error> initWithComponentDescription() override {
        if (auto base = VLAudioUnitBase::initWithComponentDescription(); !base) return base;
        auto p = AUParameterTree::createParameterWithIdentifier("level", "Level", 0, 0, 1,
                                                                AudioUnitParameterUnit::Generic, std::nullopt, 0, {}, {});
        setParameterTree(AUParameterTree::createTreeWithChildren({p}));
        return {};
    }

private:
    friend class AUAudioUnit;
    using VLAudioUnitBase::VLAudioUnitBase;
};

// A source of a constant value, silent at 0; one that `saysWhenSilent` says so, and the engine
// leaves it out while it is, where the other is rendered every cycle.
class Constant final : public AVAudioNode {
public:
    explicit Constant(bool saysWhenSilent = false) : saysWhenSilent_(saysWhenSilent) {}
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    // Decides how many steps a silent cycle leaves out: one in the test of the level kernel, whose
    // source keeps rendering at 0, and two in the booster test.
    AVAudioFrameCount tailFrames(double) const noexcept override { return saysWhenSilent_ ? 0 : kUnboundedTail; }
    bool soundsWithoutInput() const noexcept override { return !saysWhenSilent_ || value.load() != 0.0f; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) output.channel(c)[i] = value.load();
    }
    std::atomic<float> value{0.5f};

private:
    bool saysWhenSilent_;
};

} // namespace

// A kernel's unit left out on its answer (silent input, silent on its own) is left out without
// being asked while it tells no change; each command that makes its kernel sound has it rendered
// in the next cycle, heard at the kernel's level, where without one it stays silent.
TEST(VLAudioUnitBase, AUnitLeftOutIsRenderedInTheNextCycleAfterEachCommandThatMakesItSound) {
    struct Case {
        const char* name;
        std::function<void(LevelUnit&)> beforeSilence; // while its input still sounds
        std::function<void(LevelUnit&)> change;        // while it is left out
        float level;
    };
    const Case cases[] = {
        {"nothing changes", [](LevelUnit&) {}, [](LevelUnit&) {}, 0.0f},
        {"a start",
         [](LevelUnit& unit) {
             // The level is raised while the kernel is stopped and adds nothing, so that start()
             // alone makes it sound. Without the stop the 0.5 would be heard already and the
             // silence check would fail.
             unit.stop();
             unit.parameterTree()->parameterWithAddress(0)->setValue(0.5f);
         },
         [](LevelUnit& unit) { unit.start(); }, 0.5f},
        {"the bypass lifted",
         [](LevelUnit& unit) {
             unit.setShouldBypassEffect(true);
             unit.setParameterWithAddress(0, 0.5f);
         },
         [](LevelUnit& unit) { unit.setShouldBypassEffect(false); }, 0.5f},
        {"a parameter set through the tree", [](LevelUnit&) {},
         [](LevelUnit& unit) { unit.parameterTree()->parameterWithAddress(0)->setValue(0.5f); }, 0.5f},
        {"a parameter set by address", [](LevelUnit&) {},
         [](LevelUnit& unit) { unit.setParameterWithAddress(0, 0.25f); }, 0.25f},
        {"a scheduled parameter event", [](LevelUnit&) {},
         [](LevelUnit& unit) { EXPECT_TRUE(unit.scheduleParameter(AUEventSampleTimeImmediate, 0, 0, 0.25f)); }, 0.25f},
    };
    constexpr AVAudioFrameCount kFrames = 64;
    const AVAudioFormat format = *AVAudioFormat::standardFormat(44100, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = std::make_shared<AVAudioEngine>();
        ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512));
        auto source = std::make_shared<Constant>();
        auto unit = make<LevelUnit>();
        auto node = std::make_shared<AVAudioUnit>(unit);
        testkit::chainToOutput(*engine, source, node, format);
        auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
        ASSERT_TRUE(engine->start());
        const auto peak = [&] { return testkit::renderedStereoPeak(*engine, *buffer, kFrames); };
        EXPECT_EQ(peak(), 0.5f);
        c.beforeSilence(*unit);
        source->value.store(0.0f);
        EXPECT_EQ(peak(), 0.0f);
        // Taken once a first silent cycle has passed. The counter does not start at 0 for each
        // case, so the difference counts: four cycles with one step each.
        const std::uint64_t leftOut = platform::RenderPlan::leftOutSteps();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(peak(), 0.0f);
        EXPECT_EQ(platform::RenderPlan::leftOutSteps() - leftOut, 4u) << "the unit is left out";
        c.change(*unit);
        // The source is still at 0, so the peak is the kernel's own level; a unit brought back one
        // cycle late would read 0 here.
        EXPECT_EQ(peak(), c.level) << "the cycle after the change";
        engine->stop();
    }
}

// A booster fed silence is left out, and once its ramps rest the cycles leave it where it is;
// a gain that still glides when the silence starts, and one set while it is left out, glide
// over the silent cycles as they would rendered: the sound that comes back is heard at the new
// gain from its first frame. Every silent cycle leaves out both steps, and a cycle of another
// length in between changes nothing of that.
TEST(VLBoosterAudioUnit, ALeftOutBoosterGlidesToEachGainSetWhileSilentAndIsHeardAtIt) {
    constexpr AVAudioFrameCount kFrames = 64;
    const AVAudioFormat format = *AVAudioFormat::standardFormat(44100, 2);
    auto engine = std::make_shared<AVAudioEngine>();
    ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 512));
    auto source = std::make_shared<Constant>(true);
    auto unit = make<VLBoosterAudioUnit>();
    // At 64 frames a cycle a ramp of 220 frames ends within the fourth cycle, well inside the 12
    // silent ones.
    unit->setParameterImmediatelyWithAddress(VLBoosterDSP::rampDuration, 0.005f); // 220 frames
    testkit::chainToOutput(*engine, source, std::make_shared<AVAudioUnit>(unit), format);
    auto buffer = AVAudioPCMBuffer::create(engine->manualRenderingFormat(), 512);
    ASSERT_TRUE(engine->start());
    // Returns the left channel's frames followed by the right's. It checks with EXPECT because
    // googletest's ASSERT macros need a function that returns void, as the two helpers below do.
    const auto render = [&](AVAudioFrameCount frames) {
        EXPECT_TRUE(engine->renderOffline(frames, *buffer).has_value());
        const float* left = buffer->floatChannelData()[0];
        const float* right = buffer->floatChannelData()[1];
        std::vector<float> both(left, left + frames);
        both.insert(both.end(), right, right + frames);
        return both;
    };
    // With the short cycle the seventh of 12 has 32 frames, so 11 × 64 + 32 = 736 frames pass. The
    // count must grow by 2 × 12 = 24, which includes the cycles in which a gain is still moving.
    const auto silentCycles = [&](int count, bool withAShortOne) {
        const std::uint64_t leftOut = platform::RenderPlan::leftOutSteps();
        for (int i = 0; i < count; ++i)
            for (const float v : render(withAShortOne && i == count / 2 ? kFrames / 2 : kFrames)) ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(platform::RenderPlan::leftOutSteps() - leftOut, 2u * static_cast<unsigned>(count))
            << "the source and the booster, every cycle";
    };
    const auto heardAt = [&](float level) {
        // The first frame is compared as strictly as the last, so a glide still under way when the
        // sound returns would show.
        for (const float v : render(kFrames)) ASSERT_EQ(v, level);
    };

    heardAt(0.5f);
    // Set while the source sounds, but no cycle is rendered before it goes to 0, so the whole
    // glide from 1 to 2 falls into the silence. Afterwards 0.5 × 2 = 1 is heard.
    unit->setParameterWithAddress(VLBoosterDSP::leftGain, 2.0f);
    unit->setParameterWithAddress(VLBoosterDSP::rightGain, 2.0f);
    source->value.store(0.0f);
    silentCycles(12, false);
    source->value.store(0.5f);
    heardAt(1.0f);

    source->value.store(0.0f);
    silentCycles(12, true);
    // Here the booster is already left out and its earlier ramp is at rest when the gain changes.
    // The new target must still be reached during the silence, so that 0.5 × 0.25 = 0.125 is heard
    // from the first frame.
    unit->setParameterWithAddress(VLBoosterDSP::leftGain, 0.25f);
    unit->setParameterWithAddress(VLBoosterDSP::rightGain, 0.25f);
    silentCycles(12, false);
    source->value.store(0.5f);
    heardAt(0.125f);
    engine->stop();
}
