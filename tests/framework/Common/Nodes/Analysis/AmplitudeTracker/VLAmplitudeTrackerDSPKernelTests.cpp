/*
 * Feeds generated signals through the amplitude kernel and compares its published levels,
 * threshold calls and output audio with expected values. Rig holds one kernel with its buffers and
 * plays one render cycle per call, while referenceLevels runs a separate Soundpipe RMS follower to
 * supply the RMS levels. The kernel carries follower power and its side of the threshold from one
 * buffer to the next, so the order of the renders within a test matters. A fresh Rig starts that
 * state anew.
 */
#include "framework/Common/Nodes/Analysis/AmplitudeTracker/VLAmplitudeTrackerDSPKernel.hpp"

#include "framework/Common/Nodes/Analysis/AmplitudeTracker/AmplitudeTrackingMode.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Kernel = VLAmplitudeTrackerDSPKernel;

// Renders `frames` frames of `left` and `right` (functions of the frame) through the kernel
// as one cycle, in place or into separate buffers.
struct Rig {
    Kernel kernel;
    int channels;
    std::vector<std::vector<float>> in, out;
    AudioBufferList inList{}, outList{};
    // Counts the frames rendered so far, so a signal function continues across buffers instead of
    // starting again at 0.
    std::int64_t frame = 0;

    explicit Rig(int channelCount = 2, double rate = 44100.0) : channels(channelCount) {
        kernel.init(channelCount, rate);
    }

    void render(std::uint32_t frames, const std::function<float(int channel, std::int64_t frame)>& signal,
                bool inPlace = false) {
        in.assign(static_cast<std::size_t>(channels), std::vector<float>(frames));
        // The output starts at 9.0, a level that no signal here reaches, so a sample the kernel
        // fails to write shows up in the comparisons.
        out.assign(static_cast<std::size_t>(channels), std::vector<float>(frames, 9.0f));
        inList.mNumberBuffers = outList.mNumberBuffers = static_cast<std::uint32_t>(channels);
        for (int c = 0; c < channels; ++c) {
            for (std::uint32_t f = 0; f < frames; ++f) in[c][f] = signal(c, frame + f);
            inList.mBuffers[c].mData = in[c].data();
            outList.mBuffers[c].mData = inPlace ? in[c].data() : out[c].data();
        }
        frame += frames;
        // The sample vectors were refilled above and may have moved, so the kernel is given the
        // buffer lists again before each cycle.
        kernel.setBuffers(&inList, &outList);
        AudioTimeStamp t{};
        // Marks the thread as rendering only from here to the end of the call, so the vector
        // allocations above fall outside the marked part.
        platform::RenderThreadScope scope;
        kernel.processWithEvents(&t, frames, nullptr);
    }
    void renderConstant(std::uint32_t frames, float left, float right) {
        // Channels after the first all get the right value.
        render(frames, [=](int c, std::int64_t) { return c == 0 ? left : right; });
    }
};

// The levels a reference follower gives for `signal` over one buffer: the last and the largest.
struct Reference {
    float last = 0.0f;
    float largest = 0.0f;
};
// Runs a new follower over the whole signal. It starts with no history, so a caller that checks a
// later buffer must pass all samples since frame 0, not just the latest ones.
Reference referenceLevels(const std::vector<float>& signal, float ihp, int rate) {
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp->sr = rate;
    sp_rms* rms = nullptr;
    sp_rms_create(&rms);
    // The rate and the half-power point are set before sp_rms_init, so the follower is initialised
    // with them.
    rms->ihp = ihp;
    sp_rms_init(sp, rms);
    Reference levels;
    for (const float x : signal) {
        sp_rms_compute(sp, rms, &x, &levels.last);
        levels.largest = std::max(levels.largest, levels.last);
    }
    sp_rms_destroy(&rms);
    sp_destroy(&sp);
    return levels;
}

TEST(VLAmplitudeTrackerDSPKernel, PassesTheKernelKitChecks) {
    auto options = testkit::firstGenerationOptions<Kernel>("amplitude tracker");
    testkit::runKernelChecks(options);
    options.name = "amplitude tracker, peak mode, mono";
    options.channelCount = 1;
    // The second round reuses the options with one channel and selects peak mode on the kernel
    // inside the adapter; the first round leaves the mode as the kernel starts.
    options.configure = [](VLDSPBase& adapter) {
        testkit::firstGenerationKernel<Kernel>(adapter).setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    };
    testkit::runKernelChecks(options);
}

TEST(VLAmplitudeTrackerDSPKernel, EachModeTakesItsLevelOfTheBufferAndPassesTheSignalUnchanged) {
    // A burst that dies half-way through the buffer: the last RMS value is below the largest.
    const auto burst = [](int c, std::int64_t f) {
        const float level = c == 0 ? 0.8f : -0.3f;
        return f < 2048 ? level * std::sin(0.07f * static_cast<float>(f)) : 0.0f;
    };
    std::vector<float> left(4096), right(4096);
    for (int f = 0; f < 4096; ++f) {
        left[f] = burst(0, f);
        right[f] = burst(1, f);
    }
    // The values 10 and 44100 have to match the Rig below, which keeps its default rate and never
    // sets a half-power point.
    const auto leftLevels = referenceLevels(left, 10.0f, 44100);
    const auto rightLevels = referenceLevels(right, 10.0f, 44100);
    // The comparison finds the sample of largest magnitude but returns it with its sign, so the
    // outer abs is needed too.
    const float leftPeak = std::abs(*std::max_element(left.begin(), left.end(), [](float a, float b) {
        return std::abs(a) < std::abs(b);
    }));
    const float rightPeak = std::abs(*std::max_element(right.begin(), right.end(), [](float a, float b) {
        return std::abs(a) < std::abs(b);
    }));
    struct Case {
        const char* name;
        AmplitudeTrackingMode mode;
        float left;
        float right;
        bool inPlace;
    };
    const Case cases[] = {
        {"rms", AmplitudeTrackingMode::rms, leftLevels.last, rightLevels.last, false},
        {"largest rms", AmplitudeTrackingMode::maxRMS, leftLevels.largest, rightLevels.largest, true},
        {"peak", AmplitudeTrackingMode::peak, leftPeak, rightPeak, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.kernel.setMode(static_cast<std::int32_t>(c.mode));
        rig.render(4096, burst, c.inPlace);
        EXPECT_FLOAT_EQ(rig.kernel.leftAmplitude.load(), c.left) << c.name;
        EXPECT_FLOAT_EQ(rig.kernel.rightAmplitude.load(), c.right) << c.name;
        // In place, the kernel writes over its own input, so the result is in rig.in. It is
        // compared with left and right, which are separate copies of the signal.
        const auto& out = c.inPlace ? rig.in : rig.out;
        for (int f = 0; f < 4096; ++f) {
            ASSERT_EQ(out[0][f], left[f]) << c.name << " frame " << f;
            ASSERT_EQ(out[1][f], right[f]) << c.name << " frame " << f;
        }
    }
    // Guards the test itself: if the last and the largest RMS were close, a kernel that mixed up
    // those two modes could pass.
    EXPECT_LT(leftLevels.last, 0.5f * leftLevels.largest) << "the burst must make the modes differ";
}

// The last RMS value of a stereo buffer is taken four samples a step: over buffers of lengths
// that are no multiple of four, through a sample that is not a number in the middle of a step
// (it clears the follower where it comes) and through a silence that the follower's flush
// brings to 0, each channel's level stays within float rounding of a follower run sample by
// sample on that channel alone.
TEST(VLAmplitudeTrackerDSPKernel, TheLastRMSValueOfStereoBuffersFollowsASampleBySampleFollower) {
    const auto signal = [](int c, std::int64_t f) {
        // The fourth buffer starts at frame 7 + 256 + 3 = 266, and 1003 - 266 = 737 = 4 * 184 + 1,
        // the second sample of its step. Frames 1004 and 1005 then end that buffer.
        if (c == 0 && f == 1003) return std::numeric_limits<float>::quiet_NaN(); // the second of a step
        if (f >= 3000 && f < 9000) return 0.0f;
        const float level = c == 0 ? 0.7f : 0.05f;
        return level * std::sin((c == 0 ? 0.031f : 0.2f) * static_cast<float>(f)) + (c == 1 ? 0.01f : 0.0f);
    };
    // A fast follower, so the silence takes its power below the flush level within 450 frames.
    constexpr float kHalfPower = 2000.0f;
    Rig rig(2, 48000.0);
    rig.kernel.setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::rms));
    rig.kernel.setHalfPowerPoint(kHalfPower);
    // These keep the entire signal so far, because the reference is run again from frame 0 after
    // every buffer.
    std::vector<float> left, right;
    std::int64_t frame = 0;
    int compared = 0;
    // The running totals are 7, 263, 266, 1006, 1267, 1397, 1401, 3450, 9450 and 9967. The checks
    // below name the totals 1006 and 3450, so changing a length here would silently turn them off.
    for (const std::uint32_t frames : {7u, 256u, 3u, 740u, 261u, 130u, 4u, 2049u, 6000u, 517u}) {
        for (std::uint32_t f = 0; f < frames; ++f) {
            left.push_back(signal(0, frame + f));
            right.push_back(signal(1, frame + f));
        }
        frame += frames;
        rig.render(frames, signal);
        const auto l = referenceLevels(left, kHalfPower, 48000);
        const auto r = referenceLevels(right, kHalfPower, 48000);
        SCOPED_TRACE(::testing::Message() << "after frame " << frame);
        EXPECT_FLOAT_EQ(rig.kernel.leftAmplitude.load(), l.last);
        EXPECT_FLOAT_EQ(rig.kernel.rightAmplitude.load(), r.last);
        if (frame == 1006) {
            EXPECT_GT(rig.kernel.leftAmplitude.load(), 0.0f) << "the two samples after the NaN count";
        }
        // The silence began at frame 3000, so 450 silent frames have passed. The next buffer runs
        // on to 9450 and holds both the rest of the silence and the return of the sound at 9000.
        if (frame == 3450) {
            EXPECT_EQ(rig.kernel.leftAmplitude.load(), 0.0f) << "flushed to silence";
            EXPECT_EQ(rig.kernel.rightAmplitude.load(), 0.0f) << "flushed to silence";
        }
        ++compared;
    }
    EXPECT_EQ(compared, 10);
    EXPECT_GT(rig.kernel.leftAmplitude.load(), 0.3f) << "the left channel sounds at the end";
}

TEST(VLAmplitudeTrackerDSPKernel, PeakOfAConstantNegativeStereoInputIsItsMagnitude) {
    Rig rig;
    rig.kernel.setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    // A maximum taken over signed samples would miss this level, as no sample is above zero.
    rig.renderConstant(64, -0.5f, -0.5f);
    EXPECT_EQ(rig.kernel.leftAmplitude.load(), 0.5f);
    EXPECT_EQ(rig.kernel.rightAmplitude.load(), 0.5f);
}

TEST(VLAmplitudeTrackerDSPKernel, AMonoInputMeasuresOnlyTheLeftChannelAndWiderInputsOnlyTwo) {
    Rig mono(1);
    mono.kernel.setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    mono.renderConstant(64, 0.6f, 0.0f);
    EXPECT_EQ(mono.kernel.leftAmplitude.load(), 0.6f);
    EXPECT_EQ(mono.kernel.rightAmplitude.load(), 0.0f);

    Rig wide(4);
    wide.kernel.setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    // The four channels hold 0.1, 0.2, 0.3 and 0.4. The last two are the loudest, so they would
    // show in the levels if they were measured, yet they must still be copied to the output.
    wide.render(64, [](int c, std::int64_t) { return 0.1f * static_cast<float>(c + 1); });
    EXPECT_FLOAT_EQ(wide.kernel.leftAmplitude.load(), 0.1f);
    EXPECT_FLOAT_EQ(wide.kernel.rightAmplitude.load(), 0.2f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(wide.out[c][63], wide.in[c][63]) << "channel " << c;
}

TEST(VLAmplitudeTrackerDSPKernel, TheCallbackFiresOnceOnEachCrossingOutsideTheFivePercentBand) {
    struct Step {
        float level;
        std::vector<bool> calls; // calls made by this buffer
    };
    // The threshold is 1.0 here, so the band runs from 0.95 to 1.05. 1.04 is still inside and
    // gives no call, and 1.06 reports a rise. 0.96 and 1.0 are back inside and change nothing, and
    // 0.94 reports the fall. 0.5 is on the same side and stays quiet.
    const Step steps[] = {
        {1.04f, {}}, {1.06f, {true}}, {1.2f, {}}, {0.96f, {}}, {1.0f, {}}, {0.94f, {false}}, {0.5f, {}},
        {1.06f, {true}}, {0.0f, {false}},
    };
    Rig rig;
    rig.kernel.setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    std::vector<bool> calls;
    // Reserved ahead because the callback appends during the render, where no allocation may be
    // counted. The clear in the loop keeps this capacity.
    calls.reserve(64);
    rig.kernel.setThresholdCallback([&calls](bool above) { calls.push_back(above); });
    testkit::RenderAllocationWatch watch;
    for (const auto& step : steps) {
        calls.clear();
        rig.renderConstant(128, step.level, step.level);
        EXPECT_EQ(calls, step.calls) << "level " << step.level;
    }
    EXPECT_EQ(watch.allocations(), 0u);
}

TEST(VLAmplitudeTrackerDSPKernel, NewSettingsApplyFromTheNextBuffer) {
    Rig rig;
    rig.kernel.setMode(static_cast<std::int32_t>(AmplitudeTrackingMode::peak));
    int rises = 0;
    rig.kernel.setThresholdCallback([&rises](bool above) { rises += above ? 1 : 0; });
    rig.renderConstant(64, 0.5f, 0.5f);
    EXPECT_EQ(rises, 0);
    // The level stays at 0.5 and only the threshold moves. The upper edge becomes 0.25 * 1.05 =
    // 0.2625, so the same signal now counts as a rise.
    rig.kernel.setThreshold(0.25f);
    rig.renderConstant(64, 0.5f, 0.5f);
    EXPECT_EQ(rises, 1);

    // A new half-power point retunes the followers and keeps their power: the level then
    // decays at the faster rate.
    Rig rms;
    std::vector<float> signal(4096 + 1024, 0.0f);
    std::fill(signal.begin(), signal.begin() + 4096, 0.5f);
    rms.renderConstant(4096, 0.5f, 0.5f);
    rms.kernel.setHalfPowerPoint(50.0f);
    rms.renderConstant(1024, 0.0f, 0.0f);
    sp_data* sp = nullptr;
    sp_create(&sp);
    sp_rms* reference = nullptr;
    sp_rms_create(&reference);
    // Neither the rate nor the half-power point is set here, so the defaults of the reference must
    // agree with the settings the kernel starts with.
    sp_rms_init(sp, reference);
    float expected = 0.0f;
    for (std::size_t f = 0; f < signal.size(); ++f) {
        // Frame 4096 is the first of the second render, so the reference changes speed at the same
        // sample as the kernel. It is retuned and not created anew, since a new follower would
        // have lost the power of the loud part.
        if (f == 4096) {
            reference->ihp = 50.0f;
            platform::soundpipe::rmsRetune(sp, *reference);
        }
        sp_rms_compute(sp, reference, &signal[f], &expected);
    }
    sp_rms_destroy(&reference);
    sp_destroy(&sp);
    EXPECT_LT(expected, 0.05f) << "the slow follower would still read about 0.24";
    EXPECT_FLOAT_EQ(rms.kernel.leftAmplitude.load(), expected);
}

TEST(VLAmplitudeTrackerDSPKernel, AStoppedKernelReportsZeroAndStillPassesAudio) {
    Rig rig;
    rig.renderConstant(512, 0.7f, 0.7f);
    // Shows that there was a level to lose, so the zeros after stop are not just the starting
    // values.
    EXPECT_GT(rig.kernel.leftAmplitude.load(), 0.0f);
    rig.kernel.stop();
    // The opposite signs let the output checks catch a channel that is swapped or rectified.
    rig.renderConstant(512, 0.7f, -0.7f);
    EXPECT_EQ(rig.kernel.leftAmplitude.load(), 0.0f);
    EXPECT_EQ(rig.kernel.rightAmplitude.load(), 0.0f);
    EXPECT_EQ(rig.out[0][100], 0.7f);
    EXPECT_EQ(rig.out[1][100], -0.7f);
    rig.kernel.start();
    rig.renderConstant(512, 0.7f, 0.7f);
    EXPECT_GT(rig.kernel.leftAmplitude.load(), 0.0f);
}

TEST(VLAmplitudeTrackerDSPKernel, AFadingSignalFallsBelowTheThresholdOnce) {
    Rig rig;
    std::vector<bool> calls;
    calls.reserve(8);
    rig.kernel.setThreshold(0.3f);
    rig.kernel.setThresholdCallback([&calls](bool above) { calls.push_back(above); });
    // 20 * 512 = 10240 loud frames take the RMS above 0.3 * 1.05 = 0.315. The 102400 silent frames
    // then take it below 0.3 * 0.95 = 0.285 and on to exactly 0. It passes through the band once
    // each way, hence one call each way.
    for (int i = 0; i < 20; ++i) rig.renderConstant(512, 0.8f, 0.8f);
    for (int i = 0; i < 200; ++i) rig.renderConstant(512, 0.0f, 0.0f);
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.kernel.leftAmplitude.load(), 0.0f);
}

// Buffers of silence the engine leaves out move the followers as rendering them would: in
// every mode, after a loud passage, skipped buffers give each buffer's levels and the fall
// below the threshold exactly as rendered silence does, down to 0 once the power is flushed.
TEST(VLAmplitudeTrackerDSPKernel, SkippedSilenceGivesTheLevelsAndCrossingsOfRenderedSilence) {
    for (const AmplitudeTrackingMode mode :
         {AmplitudeTrackingMode::rms, AmplitudeTrackingMode::maxRMS, AmplitudeTrackingMode::peak}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Rig rendered, skipped;
        std::vector<bool> renderedCalls, skippedCalls;
        renderedCalls.reserve(8);
        skippedCalls.reserve(8);
        for (Rig* rig : {&rendered, &skipped}) {
            rig->kernel.setMode(static_cast<std::int32_t>(mode));
            rig->kernel.setThreshold(0.3f);
            rig->renderConstant(4096, 0.8f, 0.6f);
        }
        // The callbacks are set only after the loud passage, so its rise is not recorded and the
        // fall is the one call expected.
        rendered.kernel.setThresholdCallback([&](bool above) { renderedCalls.push_back(above); });
        skipped.kernel.setThresholdCallback([&](bool above) { skippedCalls.push_back(above); });
        for (int i = 0; i < 400; ++i) {
            rendered.renderConstant(256, 0.0f, 0.0f);
            {
                platform::RenderThreadScope scope;
                // No buffers are handed over: the kernel moves on by 256 silent frames from its
                // own state alone.
                skipped.kernel.skip(256);
            }
            // The comparison is exact, not within rounding, and is made after every buffer, so the
            // test stops at the first one where the two kernels part.
            ASSERT_EQ(skipped.kernel.leftAmplitude.load(), rendered.kernel.leftAmplitude.load()) << "buffer " << i;
            ASSERT_EQ(skipped.kernel.rightAmplitude.load(), rendered.kernel.rightAmplitude.load()) << "buffer " << i;
        }
        EXPECT_EQ(skippedCalls, renderedCalls);
        EXPECT_EQ(skippedCalls, (std::vector<bool>{false})) << "the level fell below the threshold once";
        EXPECT_EQ(skipped.kernel.leftAmplitude.load(), 0.0f) << "the power decayed to nothing";
        // Sound after the skipped silence measures as after rendered silence.
        rendered.renderConstant(512, 0.5f, 0.5f);
        // Equal levels here show that the power kept inside the followers also agrees, not just
        // the level published before.
        skipped.renderConstant(512, 0.5f, 0.5f);
        EXPECT_EQ(skipped.kernel.leftAmplitude.load(), rendered.kernel.leftAmplitude.load());
    }
}

} // namespace
