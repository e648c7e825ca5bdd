/*
 * Takes the output unit through its life by the C component calls: find, create, set the client
 * format and the render callback, initialize, start, stop, dispose. The callback runs on the
 * stream's thread and leaves what it saw in a struct of atomics, which the tests poll while the
 * stream runs and compare after it has stopped. The fixture chooses the device named null, so a
 * paced thread drives the callback; the JACK test clears that choice and needs a running server.
 * Format and callback are set before initializing, and starting is refused until then.
 */
#include "platform/audiounit/RemoteIOUnit.hpp"

#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/AllocationCounter.hpp"
#include "support/JackAvailability.hpp"
#include "support/PrivateHome.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace {

// One buffer per channel with two-byte samples; recordCycle relies on that sample size when it
// clears the buffers.
AudioStreamBasicDescription sixteenBitStereo(double rate) { return nonInterleavedPCMFormat(rate, 2, true); }

// What the render callback saw, written on the stream's thread.
struct Seen {
    // Raised last in each cycle, so a test that sees the count at n also finds the other fields
    // written by cycle n or a later one.
    std::atomic<int> cycles{0};
    std::atomic<std::uint32_t> frames{0};
    std::atomic<std::uint64_t> lastHostTime{0};
    // Starts true and is only ever cleared, so one bad cycle is still visible at the end; the next
    // flag works the same way.
    std::atomic<bool> hostTimesRise{true};
    std::atomic<bool> inRenderScope{true};
    std::atomic<double> lastSampleTime{-1};
    // Not atomic: a test sets it before the stream starts and leaves it alone afterwards.
    OSStatus answer = noErr;
};

// Acts as the client's render callback: notes the stamp and the thread, writes silence and returns
// the status the test chose. It neither allocates nor locks explicitly, because one test expects
// zero allocations while it runs.
OSStatus recordCycle(void* context, AudioUnitRenderActionFlags*, const AudioTimeStamp* stamp, std::uint32_t,
                     std::uint32_t frames, AudioBufferList* data) {
    auto& seen = *static_cast<Seen*>(context);
    if (!platform::isRenderThread()) seen.inRenderScope = false;
    if (stamp->mHostTime < seen.lastHostTime.load()) seen.hostTimesRise = false;
    seen.lastHostTime = stamp->mHostTime;
    seen.lastSampleTime = stamp->mSampleTime;
    seen.frames = frames;
    // Two bytes for each frame in each channel's buffer, which holds for 16-bit formats only;
    // another sample size would need another factor.
    for (std::uint32_t c = 0; c < data->mNumberBuffers; ++c) std::memset(data->mBuffers[c].mData, 0, frames * 2);
    ++seen.cycles;
    return seen.answer;
}

// Owns at most one unit and disposes of it after the test. A test that disposes of the unit itself
// must set unit_ back to null, or the destructor would dispose of it a second time.
class RemoteIOUnitTest : public ::testing::Test {
protected:
    RemoteIOUnitTest() {
        // Set before a test can create a unit, so the choice of device is in place when the unit
        // is initialized.
        home_.setVariable("VELORA_AUDIO_DEVICE", "null");
        component_ = AudioComponentFindNext(nullptr, &description_);
    }
    ~RemoteIOUnitTest() override {
        if (unit_) AudioComponentInstanceDispose(unit_);
    }
    // Creates the unit and gives it the client format and the callback, but does not initialize
    // it, so a test can still try other formats or add listeners. Only the address of seen is
    // handed over, so the stream has to be stopped before seen goes out of scope.
    AudioUnit makeUnit(Seen& seen, const AudioStreamBasicDescription& format) {
        EXPECT_EQ(AudioComponentInstanceNew(component_, &unit_), noErr);
        EXPECT_EQ(AudioUnitSetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                       sizeof format),
                  noErr);
        AURenderCallbackStruct callback{&recordCycle, &seen};
        EXPECT_EQ(AudioUnitSetProperty(unit_, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                       sizeof callback),
                  noErr);
        return unit_;
    }
    // The cast to a reference throws if the instance is of another class. unit_ must not be null
    // here.
    RemoteIOUnit& remote() const { return dynamic_cast<RemoteIOUnit&>(*unit_->unit); }

    // Declared first and so destroyed last, after the destructor body has disposed of the unit.
    testkit::PrivateHome home_;
    AudioComponentDescription description_ = RemoteIOUnit::description();
    AudioComponent component_ = nullptr;
    AudioUnit unit_ = nullptr;
};

} // namespace

TEST_F(RemoteIOUnitTest, TheSearchFindsTheRemoteUnitByItsDescriptionOnly) {
    ASSERT_NE(component_, nullptr);
    // Only the type is filled in; the zero fields match anything, so the remote unit is found all
    // the same.
    AudioComponentDescription anyOutput{platform::fourCharCode("auou"), 0, 0, 0, 0};
    EXPECT_EQ(AudioComponentFindNext(nullptr, &anyOutput), component_);
    // A search goes on behind the component it is given, so null here means there is no second
    // match.
    EXPECT_EQ(AudioComponentFindNext(component_, &anyOutput), nullptr) << "one output unit only";
    // Fields that are not zero must agree: the type fits, but the subtype is another one.
    AudioComponentDescription other{platform::fourCharCode("auou"), platform::fourCharCode("ahal"),
                                    platform::fourCharCode("appl"), 0, 0};
    EXPECT_EQ(AudioComponentFindNext(nullptr, &other), nullptr);
    EXPECT_EQ(AudioComponentFindNext(nullptr, nullptr), nullptr);
    EXPECT_EQ(AudioComponentInstanceNew(nullptr, &unit_), AUStatus::paramErr);
}

TEST_F(RemoteIOUnitTest, OnlyPlayableClientFormatsAreTakenAndOnlyBeforeTheStreamOpens) {
    Seen seen;
    makeUnit(seen, sixteenBitStereo(48000));
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers. Each spoils a
        // single property of an otherwise good format, which pins the refusal to that property.
        void (*change)(AudioStreamBasicDescription&);
    };
    const Case refused[] = {
        {"interleaved", [](AudioStreamBasicDescription& f) { f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved; }},
        {"24-bit", [](AudioStreamBasicDescription& f) { f.mBitsPerChannel = 24; }},
        {"three channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 3; }},
        {"big-endian", [](AudioStreamBasicDescription& f) { f.mFormatFlags |= kAudioFormatFlagIsBigEndian; }},
        {"no rate", [](AudioStreamBasicDescription& f) { f.mSampleRate = 0; }},
        {"not PCM", [](AudioStreamBasicDescription& f) { f.mFormatID = kAudioFormatMPEG4AACID; }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        auto format = sixteenBitStereo(48000);
        c.change(format);
        EXPECT_EQ(AudioUnitSetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format,
                                       sizeof format),
                  AUStatus::formatNotSupported);
    }
    AudioStreamBasicDescription read;
    std::uint32_t size = sizeof read;
    ASSERT_EQ(AudioUnitGetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &read, &size), noErr);
    const auto expected = sixteenBitStereo(48000);
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << "a refusal changes nothing";
    const auto good = sixteenBitStereo(48000);
    // The output side belongs to the device, so even a format that the input scope accepts is
    // refused there.
    EXPECT_EQ(AudioUnitSetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &good, sizeof good),
              AUStatus::propertyNotWritable);
    EXPECT_EQ(AudioUnitSetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &good, 3),
              AUStatus::paramErr);
    ASSERT_EQ(AudioUnitInitialize(unit_), noErr);
    // The very format already in use is refused now, so the reason is the unit's state and not the
    // format.
    EXPECT_EQ(AudioUnitSetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &good, sizeof good),
              AUStatus::initialized);
    EXPECT_EQ(AudioUnitInitialize(unit_), AUStatus::initialized);
}

TEST_F(RemoteIOUnitTest, WithoutADeviceAPacedThreadCallsBackInRealTime) {
    Seen seen;
    makeUnit(seen, sixteenBitStereo(48000));
    EXPECT_EQ(AudioOutputUnitStart(unit_), AUStatus::uninitialized);
    ASSERT_EQ(AudioUnitInitialize(unit_), noErr);
    EXPECT_EQ(remote().deviceName(), "null");
    double latency = 0;
    std::uint32_t size = sizeof latency;
    ASSERT_EQ(AudioUnitGetProperty(unit_, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, &size), noErr);
    EXPECT_GT(latency, 0.0);
    AudioStreamBasicDescription output;
    size = sizeof output;
    ASSERT_EQ(AudioUnitGetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &output, &size), noErr);
    // With this device the output side reports the client's own rate; the JACK test shows the
    // other case.
    EXPECT_EQ(output.mSampleRate, 48000.0);

    testkit::RenderAllocationWatch watch;
    ASSERT_EQ(AudioOutputUnitStart(unit_), noErr);
    ASSERT_TRUE(testkit::waitUntil([&] { return seen.cycles.load() >= 5; }));
    ASSERT_EQ(AudioOutputUnitStop(unit_), noErr);
    const int cycles = seen.cycles.load();
    EXPECT_GT(seen.frames.load(), 0u);
    EXPECT_TRUE(seen.hostTimesRise.load());
    EXPECT_TRUE(seen.inRenderScope.load());
    // Sample times start at 0 and grow by the frame count, so the last cycle begins at frames *
    // (cycles - 1). With blocks of 512 and 5 cycles that is 2048. This needs blocks of equal size.
    EXPECT_EQ(seen.lastSampleTime.load(), static_cast<double>(seen.frames.load()) * (cycles - 1));
    EXPECT_EQ(watch.allocations(), 0u);
    // Stopped means no callback runs: the count stays while the unit is disposed of.
    EXPECT_EQ(AudioComponentInstanceDispose(unit_), noErr);
    unit_ = nullptr;
    EXPECT_EQ(seen.cycles.load(), cycles);
}

TEST_F(RemoteIOUnitTest, FailedCallbacksPlaySilenceAndAreLoggedAtStop) {
    Seen seen;
    seen.answer = -1;
    makeUnit(seen, sixteenBitStereo(44100));
    ASSERT_EQ(AudioUnitInitialize(unit_), noErr);
    // Capturing begins before the start, so no line from the stream can be missed.
    platform::CapturedLog log;
    ASSERT_EQ(AudioOutputUnitStart(unit_), noErr);
    ASSERT_TRUE(testkit::waitUntil([&] { return remote().failedCallbackCount() >= 2; }));
    ASSERT_EQ(AudioOutputUnitStop(unit_), noErr);
    // The lines are waited for, since they may arrive after the stop has returned.
    EXPECT_TRUE(testkit::waitForLogLine(log, "the render callback failed"));
    EXPECT_TRUE(testkit::waitForLogLine(log, "last status -1"));
}

TEST_F(RemoteIOUnitTest, UnknownInstancesAreRefused) {
    AudioUnit none = nullptr;
    // The list works because these five calls share one signature: they take the unit and return a
    // status.
    for (auto call : {&AudioUnitInitialize, &AudioUnitUninitialize, &AudioOutputUnitStart, &AudioOutputUnitStop,
                      &AudioComponentInstanceDispose})
        EXPECT_EQ(call(none), AUStatus::paramErr);
    Seen seen;
    makeUnit(seen, sixteenBitStereo(48000));
    EXPECT_EQ(AudioComponentInstanceDispose(unit_), noErr);
    EXPECT_EQ(AudioComponentInstanceDispose(unit_), AUStatus::paramErr) << "disposed twice";
    unit_ = nullptr;
}

using RemoteIOUnitJackTest = RemoteIOUnitTest;

TEST_F(RemoteIOUnitJackTest, UnderJackTheUnitIsAClientOfItsOwnAtTheServersRate) {
    // Without a usable server the test is skipped, unless the environment demands JACK; then the
    // same reason counts as a failure.
    if (const auto reason = testkit::jackUnavailableReason("jack_lsp"); !reason.empty()) {
        if (testkit::jackRequired()) FAIL() << reason;
        GTEST_SKIP() << reason;
    }
    // An empty optional takes the fixture's choice of device away again, before the unit is
    // created.
    home_.setVariable("VELORA_AUDIO_DEVICE", std::nullopt);
    Seen seen;
    // A client rate the server does not run at.
    makeUnit(seen, sixteenBitStereo(22050));
    struct Heard {
        std::atomic<int> changes{0};
    } heard;
    ASSERT_EQ(AudioUnitAddPropertyListener(
                  unit_, kAudioUnitProperty_StreamFormat,
                  [](void* context, AudioUnit, AudioUnitPropertyID, AudioUnitScope scope, AudioUnitElement) {
                      // Client and device formats share one property id and differ by scope, so
                      // only changes on the output side are counted.
                      if (scope == kAudioUnitScope_Output) ++static_cast<Heard*>(context)->changes;
                  },
                  &heard),
              noErr);
    ASSERT_EQ(AudioUnitInitialize(unit_), noErr);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(remote().deviceName().rfind("jack:", 0), 0u) << remote().deviceName();
    // The listener is called from the main queue, so the test has to run the main loop itself;
    // merely sleeping would leave the count at 0.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return heard.changes.load() > 0; }, testkit::kHungTestSeconds))
        << "the listener hears the server's rate on the main queue";
    AudioStreamBasicDescription output;
    std::uint32_t size = sizeof output;
    ASSERT_EQ(AudioUnitGetProperty(unit_, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &output, &size), noErr);
    // The server's rate is not known in advance, so the test asks only that it differs from the
    // client's 22050.
    EXPECT_NE(output.mSampleRate, 22050.0);
    ASSERT_EQ(AudioOutputUnitStart(unit_), noErr);
    ASSERT_TRUE(testkit::waitUntil([&] { return seen.cycles.load() >= 3; }));
    EXPECT_EQ(AudioOutputUnitStop(unit_), noErr);
}
