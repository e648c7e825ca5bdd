/*
 * Drives a small audio unit and the buffered buses through render calls and checks the samples,
 * status codes and buffer pointers that come back. RampUnit hands the output list and the event
 * list to its kernel, which writes its ramper's value on channel 0, so a parameter set on the tree
 * shows up as a ramp in the rendered samples. renderCycle supplies the buffer list, time stamp and
 * render-thread scope for such a cycle. The last test uses the input and output buses directly,
 * without a unit.
 */
#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/ParameterRamper.hpp"
#include "framework/core/VLAudioUnit.hpp"
#include "framework/core/VLDSPKernel.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A first-generation kernel whose output is its ramper's value at each frame.
class RampKernel final : public VLDSPKernel {
public:
    void process(std::uint32_t frames, std::uint32_t offset) noexcept override {
        // The ramper steps once per frame, so when an event splits a cycle the next call carries
        // the same ramp on. The offset counts from the start of the cycle's buffer, not from the
        // last call.
        for (std::uint32_t f = offset; f < offset + frames; ++f) out->channel(0)[f] = ramper.getAndStep();
    }
    void startRamp(AUParameterAddress, AUValue value, std::uint32_t duration) noexcept override {
        ramper.startRamp(value, duration);
    }
    ParameterRamper ramper{0.0f};
    // Borrowed from the current render call. It must be set before processWithEvents runs, because
    // process writes through it without a null check.
    AudioBufferList* out = nullptr;
};

class RampUnit final : public VLAudioUnit {
public:
    RampKernel kernel;

protected:
    void createParameters() override {
        setParameterTree(VLParameterFactory::treeWithChildren(
            {VLParameterFactory::parameterWithIdentifier("level", "Level", 0, 0, 1, AudioUnitParameterUnit::Generic)}));
    }
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, AUAudioFrameCount frames,
                            std::int64_t, AudioBufferList* out, const AURenderEvent* events,
                            AURenderPullInputBlock) noexcept override {
        kernel.out = out;
        kernel.processWithEvents(ts, frames, events);
        return noErr;
    }

private:
    friend class AUAudioUnit;
    using VLAudioUnit::VLAudioUnit;
};

std::vector<float> renderCycle(RampUnit& unit, double sampleTime, std::uint32_t frames) {
    std::vector<float> samples(frames);
    AudioBufferList list;
    list.mNumberBuffers = 1;
    // One channel per buffer, sized at 4 bytes a float, so 8 frames give 32 bytes. The list points
    // into the vector, which has to stay alive until the render returns.
    list.mBuffers[0] = {1, frames * 4, samples.data()};
    AudioTimeStamp ts;
    ts.mSampleTime = sampleTime;
    platform::RenderThreadScope scope;
    EXPECT_EQ(unit.render(nullptr, &ts, frames, 0, &list, {}), noErr);
    return samples;
}

TEST(VLAudioUnit, TreeChangesArriveAsRampEventsAtTheStartOfTheNextCycle) {
    auto unit = std::static_pointer_cast<RampUnit>(*AUAudioUnit::make<RampUnit>(AudioComponentDescription{}, 0));
    EXPECT_FALSE(unit->isSetUp());
    EXPECT_EQ(unit->outputBus()->format(), unit->defaultFormat());
    // Dividing by the bus's own rate keeps the ramp at four frames whatever the default format is,
    // so going from 0 to 1 moves by 0.25 a frame.
    unit->setRampDuration(4.0 / unit->outputBus()->format().sampleRate()); // 4 frames
    ASSERT_TRUE(unit->allocateRenderResources());
    auto param = (*unit->parameterTree())["level"];
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->stringFromValue(nullptr), "0.000");
    param->setValue(1.0f);
    EXPECT_EQ(unit->kernel.ramper.getUIValue(), 0.0f) << "nothing reaches the kernel before the cycle";
    const auto out = renderCycle(*unit, 0, 8);
    // Frame 0 still holds the starting value because the ramper returns its value before it steps.
    // The target is reached at frame 4 and then held.
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f}));
    unit->deallocateRenderResources();
}

TEST(VLAudioUnit, SettingTheSameRampDurationKeepsTheObserverInPlace) {
    auto unit = std::static_pointer_cast<RampUnit>(*AUAudioUnit::make<RampUnit>(AudioComponentDescription{}, 0));
    unit->setRampDuration(0.01);
    int seen = 0;
    // Takes the implementor observer's place on the tree. The counter rises while this lambda is
    // still installed, so it shows whether a later setRampDuration put the unit's own observer
    // back.
    unit->parameterTree()->setImplementorValueObserver([&](AUParameter&, AUValue) { ++seen; });
    unit->setRampDuration(0.01);
    (*unit->parameterTree())["level"]->setValue(0.5f);
    EXPECT_EQ(seen, 1);
    unit->setRampDuration(0.02);
    (*unit->parameterTree())["level"]->setValue(0.6f);
    EXPECT_EQ(seen, 1) << "a new duration installs the ramp observer again";
}

TEST(BufferedInputBus, PullListsAreClampedToTheBufferAndAMissingPullIsNoConnection) {
    BufferedInputBus input;
    ASSERT_TRUE(input.createBus(*AVAudioFormat::standardFormat(44100, 2), 2));
    input.allocateBuffer(512);
    // Asks for 600 frames from a 512-frame buffer. Each entry is cut to 512 x 4 = 2048 bytes
    // instead of growing to 2400.
    input.prepareInputBufferList(600);
    EXPECT_EQ(input.mutableAudioBufferList->mBuffers[0].mDataByteSize, 2048u);
    EXPECT_EQ(input.mutableAudioBufferList->mBuffers[1].mDataByteSize, 2048u);
    AudioTimeStamp ts;
    // -10876 is the Audio Unit status for no connection.
    EXPECT_EQ(input.pullUpstream(nullptr, &ts, 256, 0, {}), -10876);
    auto failing = [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t, std::int64_t,
                      AudioBufferList*) -> OSStatus { return -42; };
    // The upstream's own status comes back unchanged.
    EXPECT_EQ(input.pullUpstream(nullptr, &ts, 256, 0, failing), -42);

    BufferedOutputBus output;
    ASSERT_TRUE(output.createBus(*AVAudioFormat::standardFormat(44100, 2), 2));
    output.allocateBuffer(512);
    std::vector<float> own(128, 9.0f);
    AudioBufferList list;
    list.mNumberBuffers = 2;
    // One buffer brings the caller's memory and the other is null, so a single call covers both
    // ways of preparing a buffer.
    list.mBuffers[0] = {1, 0, own.data()};
    list.mBuffers[1] = {1, 0, nullptr};
    // A buffer with memory keeps its pointer and has its 9s overwritten with zeros, while the null
    // one is pointed at the bus's own storage. Both cover 128 frames, which is 512 bytes.
    output.prepareOutputBufferList(&list, 128, true);
    EXPECT_EQ(list.mBuffers[0].mData, own.data());
    EXPECT_EQ(own[127], 0.0f);
    EXPECT_EQ(list.mBuffers[1].mData, output.originalAudioBufferList.mBuffers[1].mData);
    EXPECT_EQ(list.mBuffers[1].mDataByteSize, 512u);
}

} // namespace
