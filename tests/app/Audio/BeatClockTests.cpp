/*
 * Drives the conductor's real beat clock step by step and checks what comes out: the values its
 * LFOs apply, the notes its sequencer sounds, and the notifications it posts. A test sets up the
 * instrument's records, calls updateLFOModulation or processBeatClock with chosen times or beats,
 * and reads a recording target, the voice lists or the list of seen posts. The two deliverables
 * differ in what moves the LFOs: offline host beats in the plug-in, drained frames in the
 * standalone program. Later steps in a test depend on the state left by earlier ones, so their
 * order matters.
 */
#include "ConductorFixture.hpp"

#include "app/Audio/NotificationNames.hpp"

#include "framework/Common/Internals/VLSettings.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The engine side of the LFOs as a record: every value applied, by parameter.
class RecordingTarget : public LFOTarget {
public:
    // The empty parameter is refused, as no destination is set. The store is a fixed array because
    // steps also run under the allocation watch, where a growing vector would be counted. Once
    // 4096 entries are in, further values are accepted but dropped, so long tests must reset count
    // first.
    bool applyModulation(BaseParameter parameter, float value) noexcept override {
        if (parameter == BaseParameter::empty) return false;
        if (count < applied.size()) applied[count++] = {parameter, value};
        return true;
    }
    struct Applied {
        BaseParameter parameter = BaseParameter::empty;
        float value = 0;
    };
    std::array<Applied, 4096> applied{};
    std::size_t count = 0;
    // Searches backwards for the newest entry of one parameter. A parameter that was not applied
    // gives NAN, which compares unequal to everything, so a check against it fails instead of
    // passing on a default.
    float last(BaseParameter parameter) const {
        for (std::size_t i = count; i-- > 0;)
            if (applied[i].parameter == parameter) return applied[i].value;
        return NAN;
    }
};

constexpr double kRate = 44100.0;
// Beats covered by one stretch of 256 frames at two beats a second: 256 / 44100 is about 5.8 ms,
// so about 0.0116 beats.
constexpr double kStretchBeats = 256 / kRate * 2.0;

class ClockTest : public ConductorFixture {
protected:
    // The base fixture leaves a RecordingClock installed, which would only log the calls, so the
    // conductor's own beat clock is put back before anything else. The clock gets a pointer to a
    // member of this fixture; TearDown drops the conductor before that member is destroyed.
    void SetUp() override {
        ConductorFixture::SetUp();
        conductor->setClock(conductor->beatClock());
        conductor->beatClock()->setLFOTarget(&target);
        // Each case starts from the records' own defaults, not the parameter tree's.
        seq() = OrbelSequencer{};
        instrument().lfoData = LFOData{};
        instrument().lfo1Dest1Param = instrument().lfo1Dest2Param = BaseParameter::empty;
        instrument().lfo2Dest1Param = instrument().lfo2Dest2Param = BaseParameter::empty;
        instrument().lfo1Dest1BaseValue = instrument().lfo1Dest2BaseValue = 0.5f;
        instrument().lfo2Dest1BaseValue = instrument().lfo2Dest2BaseValue = 0.5f;
        instrument().lfo1Mode = instrument().lfo2Mode = LFOMode::Loop;
        instrument().isLFOSnapbackEnabled = false;
        seen.clear();
    }
    OrbelSequencer& seq() { return conductor->instrument->seq; }
    DvxInstrument& instrument() { return *conductor->instrument; }
    CoreGeneratorBank& core() { return *conductor->instrument->core; }
    // Both layers play the morphing voices, whose voice lists show what sounds.
    void oscillatorLayers() {
        core().layer1OscMode = true;
        core().layer2OscMode = true;
        core().layer1PWMMode = false;
        core().layer2PWMMode = false;
    }
    // Lists the notes in voice order and keeps duplicates, so comparing with a one-note vector
    // also proves that the note sounds only once in that layer.
    std::vector<std::uint8_t> sounding(int layer) {
        std::vector<std::uint8_t> notes;
        for (const auto& v : (layer == 1 ? core().realOsc1 : core().realOsc2)->activeVoices) notes.push_back(v.note);
        return notes;
    }
    void press(std::uint8_t note) { conductor->playKeyboardNote(note, 100, 0, 0); }
    // What the engine's pre-render step does at the start of a cycle of 256 frames.
    void renderCycle() { core().notePath().drain(256); }
    void release(std::uint8_t note) { conductor->receivedMIDINoteOff(note, 0, 0, std::nullopt, 0); }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& s : seen) n += s.name == name ? 1 : 0;
        return n;
    }
    // Writes the records directly, without going through the parameter application. Only the first
    // destination is set; the second stays as SetUp left it, empty, so the target records one
    // value per step.
    void lfo2On(BaseParameter destination, std::int64_t waveform, float rate, double amount, float base) {
        instrument().lfoData.isLFO2Enabled = true;
        instrument().lfoData.lfo2Waveform = waveform;
        instrument().lfoData.lfo2Rate = rate;
        instrument().lfoData.lfo2Amount = amount;
        instrument().lfo2Dest1Param = destination;
        instrument().lfo2Dest1BaseValue = base;
    }
    // The applied values of LFO 2's first destination over one cycle of 256 steps at 1 Hz.
    std::pair<float, float> swing() {
        // Only the values of this cycle may count. The start limits 2 and -2 lie outside the 0 to
        // 1 range, so the first value replaces both, and a cycle that applies nothing returns them
        // and fails the caller's checks.
        target.count = 0;
        for (int i = 0; i < 256; ++i) conductor->updateLFOModulation(1.0 / 256);
        float low = 2, high = -2;
        for (std::size_t i = 0; i < target.count; ++i) {
            low = std::min(low, target.applied[i].value);
            high = std::max(high, target.applied[i].value);
        }
        return {low, high};
    }
    RecordingTarget target;
};


} // namespace

TEST(BeatClockTables, PhaseIndexesStayInTheTableForAnyRunningTime) {
    struct Case {
        double seconds, rate;
        int phase;
    };
    // The index is the fraction of seconds times rate, scaled to 256 and cut, not rounded: 0.999
    // gives 255.7 and so 255. Whole cycles drop out, so 1e9 + 0.5 still gives 128. Products that
    // are infinite or not a number give 0.
    const Case cases[] = {{0, 3, 0},         {0.5, 1, 128},     {1.0 / 256, 1, 1},  {0.999, 1, 255},
                          {10, 0, 0},        {1e9 + 0.5, 1, 128}, {1e17, 1000, 0}, {1e300, 1e300, 0},
                          {INFINITY, 1, 0},  {NAN, 1, 0},         {2.0, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BeatClock::phaseIndex(c.seconds, c.rate), c.phase) << c.seconds << " s at " << c.rate << " Hz";
    // Times run from about 1.4 million seconds up to about 8e17. From k = 1 on, seconds times rate
    // times 256 exceeds a 32-bit int (about 3.9e9 against 2.1e9), so the whole cycles must be
    // removed before any conversion to int.
    for (int k = 0; k < 40; ++k) {
        const int p = BeatClock::phaseIndex(std::ldexp(1.37, k + 20), 5.3);
        EXPECT_TRUE(p >= 0 && p < 256) << k;
    }
}

TEST_P(ClockTest, TheFourTablesHoldTheirWaveformsWithoutInterpolation) {
    BeatClock& clock = *conductor->beatClock();
    for (int i = 0; i < 256; ++i) {
        // The order here is the waveform number used in the LFO records: 0 sine, 1 square, 2
        // rising, 3 falling. The sawtooths stop one entry short of their far end: at 255 the
        // rising one holds about 0.992, not 1.
        const auto v = clock.waveformValues(i);
        EXPECT_NEAR(v[0], std::sin(2 * std::numbers::pi * i / 256), 1e-6) << i;
        EXPECT_EQ(v[1], i < 128 ? 1.0f : -1.0f) << i;
        EXPECT_NEAR(v[2], 2.0 * i / 256 - 1, 1e-6) << i;
        EXPECT_NEAR(v[3], 1 - 2.0 * i / 256, 1e-6) << i;
    }
}

TEST_P(ClockTest, EachWaveformMovesItsDestinationByItsOffsetAndStaysWithinZeroToOne) {
    struct Case {
        const char* name;
        std::int64_t waveform;
        float base;
        double amount;
        float low, high;
    };
    // Sine and square swing by half the amount to either side: base 0.5 with amount 0.5 gives 0.25
    // to 0.75. The sawtooths leave the base in one direction only, so the rising one never goes
    // below it and the falling one never above it.
    const Case cases[] = {
        {"sine", 0, 0.5f, 1.0, 0.0f, 1.0f},
        {"square", 1, 0.5f, 0.5, 0.25f, 0.75f},
        {"rising sawtooth", 2, 0.5f, 1.0, 0.5f, 1.0f},
        {"falling sawtooth", 3, 0.5f, 1.0, 0.0f, 0.5f},
        {"rising past the top is clamped", 2, 0.9f, 1.0, 0.9f, 1.0f},
        {"sine below the bottom is clamped", 0, 0.1f, 1.0, 0.0f, 0.6f},
    };
    for (const Case& c : cases) {
        lfo2On(BaseParameter::cutoff, c.waveform, 1.0f, c.amount, c.base);
        // Starting from time 0 makes the 256 steps cover one whole cycle; otherwise the time left
        // by the previous case would carry over.
        conductor->currentLFOTime = 0;
        const auto [low, high] = swing();
        // The tolerance allows for a table that is sampled, not interpolated, and may miss the
        // exact extreme. The limits 0 and 1 below are checked without tolerance, since the clamp
        // must hold exactly.
        EXPECT_NEAR(low, c.low, 0.02) << c.name;
        EXPECT_NEAR(high, c.high, 0.02) << c.name;
        EXPECT_GE(low, 0.0f) << c.name;
        EXPECT_LE(high, 1.0f) << c.name;
    }
}

TEST_P(ClockTest, RateZeroHoldsPhaseZeroAndAOneShotHoldsItsEndValue) {
    struct Case {
        const char* name;
        std::int64_t waveform;
        float rate;
        LFOMode mode;
        float expected; // base 0.5, amount 0.4, at 0.75 s
    };
    // At rate 0 the phase stays 0, where sine and both sawtooths add nothing and the square adds
    // half the amount: 0.5 + 0.2 = 0.7. A finished one-shot sawtooth rests the whole amount away
    // from the base, at 0.5 + 0.4 or 0.5 - 0.4, while sine and square come back to the base.
    const Case cases[] = {
        {"sine at rate 0", 0, 0, LFOMode::Loop, 0.5f},
        {"square at rate 0", 1, 0, LFOMode::Loop, 0.7f},
        {"rising at rate 0", 2, 0, LFOMode::Loop, 0.5f},
        {"falling at rate 0", 3, 0, LFOMode::Loop, 0.5f},
        {"one-shot rising at 2 Hz", 2, 2, LFOMode::Oneshot, 0.9f},
        {"one-shot falling at 2 Hz", 3, 2, LFOMode::Oneshot, 0.1f},
        {"one-shot sine at 2 Hz", 0, 2, LFOMode::Oneshot, 0.5f},
        {"one-shot square at 2 Hz", 1, 2, LFOMode::Oneshot, 0.5f},
        {"one-shot at rate 0 never completes", 1, 0, LFOMode::Oneshot, 0.7f},
    };
    for (const Case& c : cases) {
        lfo2On(BaseParameter::cutoff, c.waveform, c.rate, 0.4, 0.5f);
        instrument().lfo1Mode = instrument().lfo2Mode = c.mode;
        conductor->currentLFOTime = 0;
        // The completion flag outlasts a case, so it is cleared by hand; left set, it would make
        // the next one-shot look finished from its first step.
        conductor->isLFO2CycleComplete = false;
        // 60 steps of 0.0125 s make 0.75 s, one and a half cycles at 2 Hz. The one-shot therefore
        // ends at 0.5 s and must hold its value for the remaining steps.
        for (int i = 0; i < 60; ++i) conductor->updateLFOModulation(0.0125);
        EXPECT_NEAR(target.last(BaseParameter::cutoff), c.expected, 1e-5) << c.name;
        EXPECT_EQ(conductor->isLFO2CycleComplete, c.mode == LFOMode::Oneshot && c.rate > 0) << c.name;
    }
}

TEST_P(ClockTest, OnlyLFO2PostsItsValuesAndOnlyForAParameterThatExists) {
    lfo2On(BaseParameter::cutoff, 1, 0, 0.5, 0.5f);
    instrument().lfoData.isLFO1Enabled = true;
    instrument().lfo1Dest1Param = BaseParameter::resonance;
    conductor->updateLFOModulation(0.0125);
    // Stops the test here if nothing was posted, because seen.back() on an empty vector is
    // undefined.
    ASSERT_EQ(count(NotificationName::lfoValueChanged), 1);
    const Seen& post = seen.back();
    EXPECT_EQ(std::any_cast<std::string>(post.object), instrument().uid);
    // any_cast throws unless the stored type matches exactly, so these lines also fix the payload
    // types. The value is 0.5 + 0.5 * 0.5 = 0.75, the destination's new setting and not the bare
    // offset.
    EXPECT_EQ(std::any_cast<float>(post.userInfo.at("normalized")), 0.75f) << "the square's +1 at phase 0";
    EXPECT_EQ(std::any_cast<BaseParameter>(post.userInfo.at("param")), BaseParameter::cutoff);
    EXPECT_EQ(target.last(BaseParameter::resonance), 0.5f) << "LFO 1 applies (its sine at 0) without posting";
    instrument().lfo2Dest1Param = BaseParameter::empty;
    conductor->updateLFOModulation(0.0125);
    EXPECT_EQ(count(NotificationName::lfoValueChanged), 1);
}

TEST_P(ClockTest, OfflineHostBeatsDriveTheLFOsAndALoopBackResumesPastTheThreshold) {
    if (!plugIn()) GTEST_SKIP() << "the standalone program has no host; its LFOs move by the frames (below)";
    lfo2On(BaseParameter::cutoff, 0, 1, 0.5, 0.5f);
    conductor->lfoRetrigger = false;
    conductor->isPresetLoaded = true;
    conductor->isTransportRunning = true;
    conductor->isAUv3RenderingOffline = true;
    struct Step {
        double beat;
        double lastBeat;
        double lfoTime;
    };
    // The steps share one running state and must stay in this order. After the loop back the last
    // beat is 0.0, not 0.01, so the final step counts the full 0.03 beats: 0.015 s on top of 4.0.
    const Step steps[] = {
        {0.01, 0.0, 0.0},   // within 0.02 of the last beat: nothing
        {1.0, 1.0, 0.5},    // a beat counts half a second
        {8.0, 8.0, 4.0},
        {0.01, 0.0, 4.0},   // the host loops back: the count restarts, nothing moves yet
        {0.03, 0.03, 4.015},
    };
    for (const Step& s : steps) {
        conductor->processBeatClock(256, s.beat);
        EXPECT_DOUBLE_EQ(conductor->lastBeatPosition, s.lastBeat) << s.beat;
        EXPECT_NEAR(conductor->currentLFOTime, s.lfoTime, 1e-12) << s.beat;
    }
    conductor->isPresetLoaded = false;
    conductor->processBeatClock(256, 2.0);
    EXPECT_NEAR(conductor->currentLFOTime, 4.015, 1e-12) << "no LFO step while a preset loads";
}

TEST_P(ClockTest, TheStandaloneProgramsLFOsMoveByTheRenderedFramesOnceItsSessionRunsThePlugInsNot) {
    lfo2On(BaseParameter::cutoff, 0, 1, 0.5, 0.5f);
    conductor->lfoRetrigger = false;
    conductor->isPresetLoaded = true;
    conductor->processBeatClock(256, 1.0);
    conductor->processBeatClock(256, 2.0);
    renderCycle();
    EXPECT_EQ(conductor->currentLFOTime, 0.0) << "no beats outside offline rendering, no session yet";
    conductor->isTransportRunning = true; // the session has started
    renderCycle();
    // Also shows that the cycle drained before the session started was not saved up: together with
    // this one it would make 512 frames, which the next check shows is enough for a step.
    EXPECT_EQ(conductor->currentLFOTime, 0.0) << "less than the shortest LFO step of audio";
    renderCycle();
    EXPECT_NEAR(conductor->currentLFOTime, plugIn() ? 0.0 : 512 / VLSettings::sampleRate(), 1e-12);
}

// The standalone program's LFOs keep the time of the sound they shape: one set to a quarter
// note swings once a beat of the set tempo in the output's frames, at any tempo, in either
// mode, and also where the session's beats run ahead of the frames (the host clock's beats on
// a server that loses cycles). The period is measured between the first and the last time the
// applied value rises through its base over 20 s of 256-frame cycles.
TEST_P(ClockTest, TheStandaloneProgramsLFOsSwingAtTheirSetRateInTheOutputsFrames) {
    if (plugIn()) GTEST_SKIP() << "the plug-in's LFOs follow its timer and offline host beats";
    const double rate = VLSettings::sampleRate();
    // The tempo gives the expected period, 60 / tempo: 0.5 s at 120. With session beats at 1.07 an
    // LFO that followed the beats would run 7 percent fast, far outside the 0.25 percent allowed
    // below.
    const struct {
        double tempo;
        double beatsAhead; // the session's beats per beat of the frames
        bool retrigger;
    } cases[] = {{120, 1.0, false}, {90, 1.0, false}, {160, 1.0, false}, {120, 1.07, false}, {90, 1.07, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("tempo " + std::to_string(c.tempo) + ", session beats x" + std::to_string(c.beatsAhead) +
                     (c.retrigger ? ", retrigger" : ", loop"));
        // The tempo has to be in place before the rate parameter is applied, since "1/4" is turned
        // into Hz from it: 120 gives 2 Hz, 90 gives 1.5 Hz.
        seq().tempo = c.tempo;
        lfo2On(BaseParameter::cutoff, 0, 0, 0.5, 0.5f);
        conductor->applyParameterValue(BaseParameter::lfo2Rate, 0.5f); // "1/4"
        ASSERT_NEAR(instrument().lfoData.lfo2Rate, c.tempo / 60.0, 1e-4);
        conductor->lfoRetrigger = c.retrigger;
        conductor->isPresetLoaded = true;
        conductor->isTransportRunning = true; // the session has started
        conductor->currentLFOTime = 0;
        if (c.retrigger) press(60); // restarts the LFOs; the held key keeps them moving
        target.count = 0;
        // Index of the first applied value not yet examined. It lives outside the frame loop, so
        // each value is compared once with its predecessor, also across cycles in which no LFO
        // step fell.
        std::size_t looked = 0;
        // Starting at the base itself keeps the sine's first upward move from counting as a rise,
        // since a rise needs a value below 0.5 before it.
        float before = 0.5f;
        std::vector<double> rises;
        double beat = 0;
        for (std::uint64_t frames = 0; frames < 20 * rate;) {
            conductor->processBeatClock(256, beat);
            renderCycle();
            frames += 256;
            beat += c.tempo / 60.0 * 256 / rate * c.beatsAhead;
            for (; looked < target.count; ++looked) {
                const float value = target.applied[looked].value;
                if (before < 0.5f && value >= 0.5f) rises.push_back(double(frames) / rate);
                before = value;
            }
        }
        if (c.retrigger) release(60);
        ASSERT_GE(rises.size(), 20u);
        // Rises are only timed to the end of their 256-frame cycle. Dividing the span between
        // first and last by the number of periods spreads that error over some 20 s.
        const double period = (rises.back() - rises.front()) / double(rises.size() - 1);
        EXPECT_NEAR(period, 60.0 / c.tempo, 60.0 / c.tempo * 0.0025) << rises.size() << " rises";
    }
}

TEST_P(ClockTest, RetriggerRestartsOnANewNoteAndSnapbackRestsAndReturnsLFO2ToItsBase) {
    lfo2On(BaseParameter::cutoff, 2, 1, 1.0, 0.5f);
    conductor->lfoRetrigger = true;
    conductor->isPresetLoaded = true;
    instrument().isLFOSnapbackEnabled = true;
    conductor->isTransportRunning = true;
    conductor->isAUv3RenderingOffline = true;
    press(60);
    // Set after the key press to an arbitrary nonzero time, so that the restart on the next clock
    // step is visible.
    conductor->currentLFOTime = 3.3;
    // A clock step and the rendered cycle it belongs to.
    const auto step = [&](double beat) {
        conductor->processBeatClock(256, beat);
        renderCycle();
    };
    step(0.5);
    EXPECT_EQ(conductor->currentLFOTime, 0.0) << "the note restarts the LFOs";
    EXPECT_FALSE(conductor->lfoNewNote.load());
    step(0.6);
    if (plugIn()) {
        // From 0.5 to 0.6 is 0.1 beats, or 0.05 s at half a second a beat, yet only 0.0125 s is
        // added.
        EXPECT_NEAR(conductor->currentLFOTime, 0.0125, 1e-12) << "a long beat step counts one tick while retriggering";
    } else {
        step(0.7);
        EXPECT_NEAR(conductor->currentLFOTime, 512 / VLSettings::sampleRate(), 1e-12)
            << "the held key's cycles move the LFOs by their frames";
    }
    // Emptied before the key is released, so the value and the single post checked next can only
    // come from the snap back.
    target.count = 0;
    seen.clear();
    release(60);
    EXPECT_EQ(target.last(BaseParameter::cutoff), 0.5f) << "back to the base";
    EXPECT_EQ(count(NotificationName::lfoValueChanged), 1);
    // The rest time differs between the deliverables, so it is remembered here rather than written
    // as a number.
    const double rested = conductor->currentLFOTime;
    step(2.0);
    step(2.1);
    EXPECT_EQ(conductor->currentLFOTime, rested) << "no key held: the LFOs rest";
}

TEST_P(ClockTest, AStoppedSequencerEndsItsLeftoverNotesOnBothLayersWithoutPosting) {
    oscillatorLayers();
    seq().isRunning = 1;
    press(60);
    conductor->processBeatClock(256, 0);
    ASSERT_EQ(sounding(1), std::vector<std::uint8_t>{60});
    ASSERT_EQ(sounding(2), std::vector<std::uint8_t>{60});
    // The key is still held; only the running flag falls. The next clock step must therefore end
    // the notes because of the stop itself, not because of a release.
    seq().isRunning = 0;
    seen.clear();
    conductor->processBeatClock(256, kStretchBeats);
    EXPECT_TRUE(sounding(1).empty());
    EXPECT_TRUE(sounding(2).empty());
    EXPECT_TRUE(seq().sequencerNotes.empty());
    EXPECT_EQ(count(NotificationName::sequencerStopped), 0);
}

TEST_P(ClockTest, ReleasingEveryKeyStopsTheSequencerNotesAndPostsOnce) {
    oscillatorLayers();
    seq().isRunning = 1;
    press(60);
    press(64);
    conductor->processBeatClock(256, 0);
    // Two posts for two keys although both layers play: they are counted by note, not by layer.
    EXPECT_EQ(count(NotificationName::sequencerBeatOn), 2) << "one per note-on while keys are held";
    release(60);
    release(64);
    seen.clear();
    // Three steps follow the release, so a stop posted on every idle step would be counted three
    // times.
    for (int i = 1; i < 4; ++i) conductor->processBeatClock(256, i * kStretchBeats);
    EXPECT_EQ(count(NotificationName::sequencerStopped), 1);
    EXPECT_TRUE(sounding(1).empty() && sounding(2).empty());
    EXPECT_EQ(seq().currentStepIndex, 0) << "no key held: back to step 0";
}

TEST_P(ClockTest, TheDestinationPicksTheLayersAndAnythingOutsideZeroToTwoPlaysBoth) {
    struct Case {
        double destination;
        bool layer1, layer2;
    };
    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}, Case{5, true, true}}) {
        oscillatorLayers();
        seq() = OrbelSequencer{};
        seq().isRunning = 1;
        seq().destination = c.destination;
        seq().heldNotes.push_back(62);
        conductor->processBeatClock(256, 0);
        EXPECT_EQ(!sounding(1).empty(), c.layer1) << c.destination;
        EXPECT_EQ(!sounding(2).empty(), c.layer2) << c.destination;
        // The notes must end before the next case replaces the sequencer record: a fresh record
        // has no list of them, and the voices would go on sounding into that case.
        seq().heldNotes.clear();
        conductor->processBeatClock(256, kStretchBeats);
        EXPECT_TRUE(sounding(1).empty() && sounding(2).empty()) << c.destination;
    }
}

TEST_P(ClockTest, FreeRunningPostsTheBeatAtMostEveryTwoHundredthsOfASecond) {
    seq().resetSequencerIfNotHoldingNotes = false;
    // The virtual clock advances after each call, so the calls fall at 0, 5, up to 95 ms. The
    // first post comes at 20 ms, and a fifth would need 100 ms.
    for (int i = 0; i < 20; ++i) {
        conductor->processBeatClock(256, -1); // every 5 ms
        clock->advance(0.005);
    }
    EXPECT_EQ(count(NotificationName::sequencerBeat), 4) << "at 20, 40, 60 and 80 ms";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::any_cast<std::int64_t>(seen.back().userInfo.at("beatPosition")), 0);
    seen.clear();
    seq().resetSequencerIfNotHoldingNotes = true;
    // Calls 30 ms apart exceed the 20 ms spacing each time, so the silence comes from the reset
    // setting and not from the limit.
    for (int i = 0; i < 10; ++i) {
        conductor->processBeatClock(256, -1);
        clock->advance(0.03);
    }
    EXPECT_EQ(count(NotificationName::sequencerBeat), 0);
}

TEST_P(ClockTest, TheFirstSequencerNoteStartsAnArmedRecordingOnce) {
    seq().isRunning = 1;
    conductor->isRecordingArmed = true;
    press(60);
    conductor->processBeatClock(256, 0);
    EXPECT_EQ(count(NotificationName::recordingNoteStarted), 1);
    EXPECT_FALSE(conductor->isRecordingArmed.load());
    EXPECT_TRUE(conductor->lfoNewNote.load());
    // The first note has already lowered the armed flag, so a later step finds nothing to start.
    conductor->processBeatClock(256, 1.0);
    EXPECT_EQ(count(NotificationName::recordingNoteStarted), 1);
}

TEST_P(ClockTest, TheTransportResetFlagIsThePlugInsOnly) {
    // A clock that leaps ahead: the plug-in restarts the pattern, the standalone program catches up.
    seq().isRunning = 1;
    conductor->isTransportRunning = true;
    press(60);
    conductor->processBeatClock(256, 0);
    conductor->processBeatClock(256, 5);
    // The plug-in begins again at beat 5, has played one step and points at index 1. The
    // standalone program takes just the next step, due at beat 1.0, and points at index 2.
    EXPECT_EQ(seq().currentStepIndex, plugIn() ? 1 : 2);
    EXPECT_DOUBLE_EQ(seq().previousStepPosition, plugIn() ? 5.0 : 1.0);
}

TEST_P(ClockTest, AClockStepOnTheRenderThreadAllocatesNothingAndItsPostsArriveLater) {
    oscillatorLayers();
    // The voice lists get their room beforehand, as a push_back that had to grow them inside the
    // watched block would count as an allocation.
    core().realOsc1->activeVoices.reserve(64);
    core().realOsc2->activeVoices.reserve(64);
    seq().isRunning = 1;
    seq().division = 1.0;
    for (const std::uint8_t n : {60, 64, 67, 71}) press(n);
    lfo2On(BaseParameter::cutoff, 0, 3, 0.5, 0.5f);
    instrument().lfo2Dest2Param = BaseParameter::resonance;
    instrument().lfoData.isLFO1Enabled = true;
    instrument().lfo1Dest1Param = BaseParameter::delayMix;
    instrument().lfo1Dest2Param = BaseParameter::verbMix;
    conductor->lfoRetrigger = false;
    conductor->isPresetLoaded = true;
    conductor->isRecordingArmed = true;
    if (!plugIn()) conductor->isTransportRunning = true; // the session has started: its LFOs move by the cycles
    // Setup posts are discarded here, before the watched block, so that an empty list afterwards
    // speaks for the render steps alone.
    seen.clear();
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        for (int i = 0; i < 64; ++i) {
            conductor->processBeatClock(256, i * kStretchBeats);
            renderCycle();
        }
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    EXPECT_TRUE(seen.empty()) << "nothing is posted on the render thread";
    // Delivery happens here, outside the render scope and after the counts were read, because the
    // observer copies names and payloads into a vector and so allocates.
    conductor->beatClock()->pumpNotifications();
    EXPECT_GT(count(NotificationName::sequencerBeatOn), 0);
    EXPECT_EQ(count(NotificationName::recordingNoteStarted), 1);
    // The plug-in is not rendering offline in this test, so its LFOs do not move and no value can
    // be expected from it.
    if (!plugIn()) {
        EXPECT_GT(count(NotificationName::lfoValueChanged), 0);
    }
}

// Runs each TEST_P above once per deliverable; plugIn() tells a test which one it has.
INSTANTIATE_TEST_SUITE_P(BothDeliverables, ClockTest, ::testing::Values(Deliverable::standalone, Deliverable::plugIn),
                         deliverableName);

TEST(BeatClockEngine, TheLFOsMoveTheEngineThroughTheParameterApplicationAndLeaveTheHostValue) {
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
    auto conductor = Conductor::create(Deliverable::standalone);
    auto& instrument = *conductor->instrument;
    int treeChanges = 0;
    const auto token = LocalNotificationCenter::shared().center()->addObserver(
        std::string(identifier(BaseParameter::cutoff)), [&](const Notification&) { ++treeChanges; });
    instrument.lfoData = LFOData{};
    instrument.lfoData.isLFO1Enabled = true;
    instrument.lfoData.lfo1Waveform = 1; // the square's +1 at phase 0
    instrument.lfoData.lfo1Amount = 0.5;
    instrument.lfo1Dest1Param = BaseParameter::cutoff;
    instrument.lfo1Dest2Param = BaseParameter::empty;
    instrument.lfo1Dest1BaseValue = 0.5f;
    conductor->updateLFOModulation(0.0125);
    // The modulated setting is 0.5 + 0.5 * 0.5 = 0.75, mapped by a power curve onto 110 to 20000
    // Hz: 0.75 to the 3.3 is about 0.387, giving roughly 7807 Hz.
    EXPECT_NEAR(instrument.filter->cutoffFrequency(), 110.0 + 19890.0 * std::pow(0.75, 3.3), 1e-3);
    // Runs whatever waits on the main loop first, so that a change posted late would still be
    // counted.
    RunLoop::main().runPending();
    EXPECT_EQ(treeChanges, 0) << "the modulated value is no change of the host parameter";
    // The observer holds a reference to the local treeChanges, so it must be removed before the
    // test returns.
    LocalNotificationCenter::shared().center()->removeObserver(token);
    conductor->isPresetLoaded = true;
    conductor->lfoRetrigger = false;
    testkit::RenderAllocationWatch watch;
    {
        platform::RenderThreadScope scope;
        for (int i = 0; i < 32; ++i) conductor->processBeatClock(256, i * 0.03);
    }
    EXPECT_EQ(watch.allocations(), 0u) << "the parameter application allocates on the render thread";
}
