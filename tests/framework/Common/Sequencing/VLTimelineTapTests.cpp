/*
 * Attaches a timeline to an audio unit through a tap and checks when its block runs in relation to
 * the unit's own rendering. A rig builds the unit, an observer that remembers the latest
 * notification, and the tap, then renders buffers by hand. Each block call is recorded along with
 * what the observer last saw. Order of registration matters: the observer has to come before the
 * tap for that record to be right.
 */
#include "framework/Common/Sequencing/VLTimelineTap.hpp"

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitBase.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Adds no processing of its own; it gives the tap a real unit to attach to.
class PassUnit final : public BufferedAudioUnit {
    friend class AUAudioUnit;
    using BufferedAudioUnit::BufferedAudioUnit;
};

struct Call {
    double sampleTime;
    std::uint32_t offset;
    std::uint32_t frames;
    bool unitHadRendered; // the latest notification before the block was the post-render one
};

struct Rig {
    std::shared_ptr<AUAudioUnit> unit = *AUAudioUnit::make<PassUnit>(effectComponentDescription("tpas"), {});
    std::vector<Call> calls;
    bool postRender = false;
    // Declared after the unit and the list of calls, so on destruction the rig lets go of the tap
    // before the list its block writes to.
    std::shared_ptr<VLTimelineTap> tap;
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);

    Rig() {
        // Registered before the tap, so it is told first of each notification.
        unit->tokenByAddingRenderObserver([this](AudioUnitRenderActionFlags flags, const AudioTimeStamp&,
                                                 AUAudioFrameCount, std::int64_t) {
            postRender = (flags & kAudioUnitRenderAction_PostRender) != 0;
        });
        // The tap's block receives the offset before the frame count, the reverse of the plain
        // timeline callback. Both are unsigned integers of the same size, so swapping them would
        // still compile.
        tap = VLTimelineTap::initWithAudioUnit(unit, [this](VLTimeline*, const AudioTimeStamp* t, std::uint32_t offset,
                                                            std::uint32_t frames, AudioBufferList* io) {
            EXPECT_EQ(io, nullptr);
            calls.push_back({t->mSampleTime, offset, frames, postRender});
        });
        (void)unit->allocateRenderResources();
    }
    // Renders one stereo buffer. The sample vectors hold 512 values each, so frames must not
    // exceed 512.
    void render(double sample, std::uint32_t frames = 512) {
        AudioBufferList out;
        out.mNumberBuffers = 2;
        out.mBuffers[0].mData = left.data();
        out.mBuffers[1].mData = right.data();
        AudioTimeStamp t{};
        t.mSampleTime = sample;
        t.mFlags = kAudioTimeStampSampleTimeValid;
        auto pull = [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t, std::int64_t,
                       AudioBufferList*) -> OSStatus { return 0; };
        AudioUnitRenderActionFlags flags = 0;
        // A failed assertion here leaves only this method; the calling test carries on.
        ASSERT_EQ(unit->render(&flags, &t, frames, 0, &out, pull), 0);
    }
};

TEST(VLTimelineTap, RunsItsTimelineAfterTheUnitRendersUnlessSetToPreRender)
{
    Rig rig;
    ASSERT_NE(rig.tap, nullptr);
    EXPECT_FALSE(rig.tap->preRender());
    EXPECT_EQ(rig.tap->timeline()->format.mSampleRate, VLSettings::sampleRate());
    rig.render(0);
    EXPECT_TRUE(rig.calls.empty()); // stopped: nothing is called
    const AudioTimeStamp at = [] {
        AudioTimeStamp t{};
        t.mSampleTime = 612;
        t.mFlags = kAudioTimeStampSampleTimeValid;
        return t;
    }();
    // The next buffer covers samples 512 to 1023, so a start at 612 leaves 100 frames before it
    // and 412 from it on.
    VLTimelineStartAtTime(rig.tap->timeline(), &at);
    rig.render(512);
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(rig.calls[0].sampleTime, 0.0);
    EXPECT_EQ(rig.calls[0].offset, 100u); // offset before frame count in the block
    EXPECT_EQ(rig.calls[0].frames, 412u);
    EXPECT_TRUE(rig.calls[0].unitHadRendered);

    rig.tap->setPreRender(true);
    EXPECT_TRUE(rig.tap->preRender());
    // The timeline has advanced 412 frames, so this full buffer starts there. The block now runs
    // on the notification before rendering, when the observer has last seen no post-render flag.
    rig.render(1024);
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[1].sampleTime, 412.0);
    EXPECT_FALSE(rig.calls[1].unitHadRendered);
}

TEST(VLTimelineTap, NodeWithoutAnAudioUnitGivesNoTapAndSaysWhy)
{
    // Logging is switched on first because the test reads the explanation from the log.
    VLSettings::setEnableLogging(true);
    platform::CapturedLog log;
    auto plain = std::make_shared<AVAudioNode>();
    EXPECT_EQ(VLTimelineTap::initWithNode(plain, {}), nullptr);
    const auto messages = log.messages();
    ASSERT_FALSE(messages.empty());
    // Searches within the last message, so text placed around it by the logger does not matter.
    EXPECT_NE(messages.back().find("AVAudioNode doesn't have an accessible audioUnit, can't set render notify!"),
              std::string::npos);
}

TEST(VLTimelineTap, DestroyingTheTapRemovesItsRenderObserver)
{
    Rig rig;
    VLTimelineStartAtTime(rig.tap->timeline(), [] {
        // Static, because the lambda returns a pointer to the stamp that is used after the lambda
        // has ended.
        static AudioTimeStamp t{};
        t.mSampleTime = 0;
        t.mFlags = kAudioTimeStampSampleTimeValid;
        return &t;
    }());
    rig.render(0);
    ASSERT_EQ(rig.calls.size(), 1u);
    // Releases the rig's reference. The unit itself goes on rendering, so an observer left behind
    // would add a second call below.
    rig.tap.reset();
    rig.render(512);
    EXPECT_EQ(rig.calls.size(), 1u);
}

} // namespace
