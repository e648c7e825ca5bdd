/*
 * Sets and reads unit parameters through the C-style calls and checks where the values end up. One
 * test unit keeps its values in an AUParameterValues table that its render reads; the other has
 * only a parameter tree with an observer, so the same calls must fall back to the tree. In the
 * threaded test a writer sets the gain through the unit's handle while the test thread renders,
 * and the rendered samples show which value the render saw. That test allocates render resources
 * before its first render and releases them after the writer has been joined.
 */
#include "platform/audiounit/AudioUnitParameters.hpp"

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The ids are far apart, so a lookup that took an id for an index would miss kMeter.
constexpr AudioUnitParameterID kGain = 0;
constexpr AudioUnitParameterID kMeter = 1000;

// A unit whose parameters live in parameter values; its render writes the gain into every sample.
class GainValueUnit : public AUAudioUnit {
public:
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }

protected:
    std::expected<void, Error> initWithComponentDescription() override {
        outputs_ = std::make_shared<AUAudioUnitBusArray>(
            allocationFlag(), AUAudioUnitBusType::output,
            std::vector{*AUAudioUnitBus::create(*AVAudioFormat::standardFormat(44100, 1))});
        // kGain is listed twice on purpose: the first entry, 0.5, has to win over the later 9.0.
        setParameterValues(std::make_unique<AUParameterValues>(
            std::vector<AUParameterValues::Parameter>{{kMeter, -120.0f}, {kGain, 0.5f}, {kGain, 9.0f}}));
        // The slot is looked up once here, so the render can read by index without searching for
        // the id. The dereference relies on kGain being in the list just given.
        gainSlot_ = *parameterValues()->indexOf(kGain);
        return {};
    }
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount frames,
                            std::int64_t, AudioBufferList* out, const AURenderEvent*,
                            AURenderPullInputBlock) noexcept override {
        // Read once per cycle, so a block carries a single gain throughout; a value set during the
        // cycle shows from the next one on.
        const float gain = parameterValues()->value(gainSlot_);
        for (std::uint32_t f = 0; f < frames; ++f) out->channel(0)[f] = gain;
        return noErr;
    }

private:
    // An inherited constructor keeps the access it has in the base, so the using line alone opens
    // nothing; the friendship lets AUAudioUnit's own code, where make lives, reach the non-public
    // members here.
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::size_t gainSlot_ = 0;
};

// A unit that keeps its parameters in its tree only.
class TreeUnit : public AUAudioUnit {
public:
    // One entry for each observer call, in call order, so a test can tell a refused set from one
    // that got through.
    std::vector<std::pair<AUParameterAddress, AUValue>> observed;

protected:
    std::expected<void, Error> initWithComponentDescription() override {
        // 7 is the address, and the test passes the same number as the parameter id; its value 880
        // lies within the range 10 to 20000.
        auto cutoff = AUParameterTree::createParameterWithIdentifier("cutoff", "Cutoff", 7, 10, 20000,
                                                                     AudioUnitParameterUnit::Hertz, std::nullopt,
                                                                     0, {}, {});
        auto tree = AUParameterTree::createTreeWithChildren({cutoff});
        // The observer captures this, so it must not run after the unit is gone.
        tree->setImplementorValueObserver([this](AUParameter& p, AUValue v) { observed.emplace_back(p.address(), v); });
        setParameterTree(tree);
        return {};
    }

private:
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;
};

// Renders one cycle of 64 frames into a single float channel and returns the last sample. The
// buffer starts at -1, so a render that stops short or writes nothing is not mistaken for a gain.
float renderedGain(AUAudioUnit& unit, double sampleTime) {
    std::vector<float> samples(64, -1.0f);
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = {1, 64 * 4, samples.data()};
    AudioTimeStamp ts;
    ts.mSampleTime = sampleTime;
    // Entered after the vector is made and left before it is freed, so that memory is not charged
    // to the render. The threaded test can expect zero allocations only because of this order.
    platform::RenderThreadScope scope;
    EXPECT_EQ(unit.render(nullptr, &ts, 64, 0, &list, {}), noErr);
    return samples[63];
}

TEST(AudioUnitParameters, CallsOutsideTheGlobalElementOrForUnknownIdsAreRefusedAndChangeNothing) {
    auto unit = *AUAudioUnit::make<GainValueUnit>(AudioComponentDescription{}, 0);
    AudioUnit handle = unit->audioUnit();
    struct Case { const char* name; AudioUnit unit; AudioUnitParameterID id; AudioUnitScope scope;
                  AudioUnitElement element; OSStatus status; };
    const Case cases[] = {
        {"the gain", handle, kGain, kAudioUnitScope_Global, 0, noErr},
        {"a meter", handle, kMeter, kAudioUnitScope_Global, 0, noErr},
        {"an unknown id", handle, 3, kAudioUnitScope_Global, 0, AUStatus::invalidParameter},
        {"the input scope", handle, kGain, kAudioUnitScope_Input, 0, AUStatus::invalidScope},
        {"the output scope", handle, kGain, kAudioUnitScope_Output, 0, AUStatus::invalidScope},
        {"element 1", handle, kGain, kAudioUnitScope_Global, 1, AUStatus::invalidElement},
        {"no unit", nullptr, kGain, kAudioUnitScope_Global, 0, AUStatus::paramErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioUnitSetParameter(c.unit, c.id, c.scope, c.element, 2.5f, 0), c.status);
        // 42 is a marker no case ever sets, so a refused read that still wrote something would
        // show.
        AudioUnitParameterValue read = 42.0f;
        EXPECT_EQ(AudioUnitGetParameter(c.unit, c.id, c.scope, c.element, &read), c.status);
        EXPECT_EQ(read, c.status == noErr ? 2.5f : 42.0f) << "a refused read writes nothing";
        // An accepted case puts the starting value back. The checks after the loop can then blame
        // any difference on a refused set.
        if (c.status == noErr) AudioUnitSetParameter(handle, c.id, 0, 0, c.id == kGain ? 0.5f : -120.0f, 0);
    }
    // Every refused set left both values as they were.
    AudioUnitParameterValue gain = 0, meter = 0;
    AudioUnitGetParameter(handle, kGain, 0, 0, &gain);
    AudioUnitGetParameter(handle, kMeter, 0, 0, &meter);
    EXPECT_EQ(gain, 0.5f) << "of a repeated id the first entry counts";
    EXPECT_EQ(meter, -120.0f);
    EXPECT_EQ(AudioUnitGetParameter(handle, kGain, 0, 0, nullptr), AUStatus::paramErr);
}

TEST(AudioUnitParameters, ValuesSetOnAnotherThreadReachTheRenderWithoutAllocating) {
    auto unit = *AUAudioUnit::make<GainValueUnit>(AudioComponentDescription{}, 0);
    ASSERT_TRUE(unit->allocateRenderResources());
    EXPECT_EQ(renderedGain(*unit, 0), 0.5f);

    // The writer counts up; the render must only ever see values written, in order.
    constexpr int kLast = 2000;
    std::thread writer([&] {
        // Whole numbers up to 2000 are exact in a float, so the render side can compare without a
        // tolerance.
        for (int i = 1; i <= kLast; ++i) AudioUnitSetParameter(unit->audioUnit(), kGain, 0, 0, float(i), 0);
    });
    testkit::RenderAllocationWatch watch;
    float seen = 0.0f;
    double time = 64;
    // If the last value never arrives, the loop ends after 30 seconds and the check after the join
    // fails instead of the test hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen != float(kLast) && std::chrono::steady_clock::now() < giveUp) {
        const float gain = renderedGain(*unit, time);
        time += 64;
        // Until the first write lands the render still sees the starting gain, which is no whole
        // number and would fail the checks below.
        if (gain == 0.5f) continue;
        // The render may skip or repeat values, but never go back: 3, 7, 7, 2000 passes, 7
        // followed by 5 does not.
        ASSERT_GE(gain, seen);
        ASSERT_EQ(gain, std::floor(gain)) << "a value no one wrote";
        seen = gain;
    }
    writer.join();
    EXPECT_EQ(seen, float(kLast));
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    unit->deallocateRenderResources();
}

TEST(AudioUnitParameters, AUnitWithoutValuesAnswersFromTheParameterOfItsTreeWithTheIdAsAddress) {
    auto made = *AUAudioUnit::make<TreeUnit>(AudioComponentDescription{}, 0);
    auto& unit = static_cast<TreeUnit&>(*made);
    AudioUnit handle = made->audioUnit();
    EXPECT_EQ(AudioUnitSetParameter(handle, 7, kAudioUnitScope_Global, 0, 880.0f, 0), noErr);
    // Checked straight after the set, so the observer must have run before the call returned.
    ASSERT_EQ(unit.observed.size(), 1u);
    EXPECT_EQ(unit.observed[0], (std::pair<AUParameterAddress, AUValue>{7, 880.0f}));
    AudioUnitParameterValue read = 0;
    EXPECT_EQ(AudioUnitGetParameter(handle, 7, kAudioUnitScope_Global, 0, &read), noErr);
    EXPECT_EQ(read, 880.0f);
    EXPECT_EQ(AudioUnitSetParameter(handle, 8, kAudioUnitScope_Global, 0, 1.0f, 0), AUStatus::invalidParameter);
    EXPECT_EQ(AudioUnitSetParameter(handle, 7, kAudioUnitScope_Input, 0, 1.0f, 0), AUStatus::invalidScope);
    // Neither refused set reached the observer; the value in the tree is still the first one.
    EXPECT_EQ(unit.observed.size(), 1u);
    EXPECT_EQ(made->parameterTree()->parameterWithAddress(7)->value(), 880.0f);
}

} // namespace
