/*
 * Runs one set of voice tests against both the pulse-width and the morphing oscillator bank,
 * through a fixture that hides their differing note-on signatures. Playing and stopping notes
 * changes the bank's active list at once, while fades, stops and other delayed changes wait as
 * actions until enough rendered frames have been counted. A test therefore has to call elapse
 * before it can see them. Two further tests cover what each bank has alone: the delayed pulse
 * width and the shared wave tables.
 */
#include "app/Audio/MorphOscillator.hpp"
#include "app/Audio/PWMOscillator.hpp"

#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Both banks through one interface: the note-on each offers.
template <class Bank>
struct BankKind;
template <>
struct BankKind<PWMOscillator> {
    using Rows = VLPWMOscillatorParameters;
    // The third argument is false so that the pulse width applies at once; the deferred form has
    // its own test below.
    static void play(PWMOscillator& bank, std::uint8_t note, std::uint8_t velocity) { bank.play(note, velocity, false); }
};
template <>
struct BankKind<MorphOscillator> {
    using Rows = VLMorphingOscillatorParameters;
    static void play(MorphOscillator& bank, std::uint8_t note, std::uint8_t velocity) { bank.play(note, velocity); }
};

// A bank as the sound source makes it (12 voices, release 0.1 s), driven here as the note
// path's consumer would: notes, then frames counted and due actions fired.
template <class Bank>
class VoiceBank : public testkit::NodeGraph {
protected:
    using Kind = BankKind<Bank>;
    using Rows = typename Kind::Rows;

    void SetUp() override {
        NodeGraph::SetUp();
        bank = Bank::create(12, false, 0.01, 0.01, 1, 0.1);
        bank->setSampleRate(44100);
    }
    void play(std::uint8_t note, std::uint8_t velocity = 127) { Kind::play(*bank, note, velocity); }
    // Counts `frames` more rendered frames and fires what is due.
    void elapse(std::uint32_t frames) {
        // The order matters: due actions are looked for after the frame count has moved, so
        // elapse(0) fires only what is already due.
        bank->advance(frames);
        bank->fireDueActions();
    }
    // The ramp duration comes through its own accessor, which takes no address; other parameters
    // are read by address.
    double target(int voice, AUParameterAddress address) const {
        return address == Rows::rampDuration ? bank->voiceRamp(voice) : bank->voiceValue(voice, address);
    }
    bool playing(int voice) const { return bank->oscillators[voice]->isStarted(); }
    // Returns -1 when the note has no active entry, which also holds for a released note whose
    // voice is still fading.
    int voiceOf(std::uint8_t note) const {
        for (const auto& entry : bank->activeVoices)
            if (entry.note == note) return entry.voiceIndex;
        return -1;
    }

    std::shared_ptr<Bank> bank;
};

using Banks = ::testing::Types<PWMOscillator, MorphOscillator>;
TYPED_TEST_SUITE(VoiceBank, Banks);

TYPED_TEST(VoiceBank, TakesFreeVoicesInOrderAndStealsTheSmallestVoiceInUse) {
    for (std::uint8_t note = 60; note < 72; ++note) this->play(note);
    for (std::uint8_t note = 60; note < 72; ++note) EXPECT_EQ(this->voiceOf(note), note - 60);
    // All twelve voices are taken, so the thirteenth note steals voice 0 and sounds at 440 *
    // 2^(3/12), about 523.25 Hz.
    this->play(72);
    EXPECT_EQ(this->voiceOf(72), 0);
    EXPECT_EQ(this->voiceOf(60), -1) << "the stolen note leaves the active list";
    EXPECT_NEAR(this->target(0, TestFixture::Rows::frequency), 440.0 * std::exp2(3.0 / 12.0), 1e-2);
}

TYPED_TEST(VoiceBank, AStolenVoiceKeepsItsNewNoteThroughTheEarlierNotesRelease) {
    for (std::uint8_t note = 60; note < 72; ++note) this->play(note);
    const auto generation = this->bank->generationOf(0);
    this->play(72, 100);
    // Stealing raises the voice's generation by one, whereas striking a held note again leaves it
    // alone.
    EXPECT_EQ(this->bank->generationOf(0), generation + 1);
    this->elapse(44100); // well past the stolen note's fade and stop
    EXPECT_TRUE(this->playing(0));
    EXPECT_NEAR(this->target(0, TestFixture::Rows::amplitude), 100.0 / 127.0, 1e-6);
}

TYPED_TEST(VoiceBank, FadesAfterTwoPercentOfTheReleaseAndStopsAfterAHundredAndTwentyFive) {
    this->play(69, 127);
    this->bank->stop(69);
    EXPECT_TRUE(this->bank->activeVoices.empty());
    this->elapse(87); // 2 ms at 44.1 kHz is 88 frames
    EXPECT_NEAR(this->target(0, TestFixture::Rows::amplitude), 1.0, 1e-6);
    this->elapse(1);
    EXPECT_EQ(this->target(0, TestFixture::Rows::amplitude), 0.0);
    EXPECT_NEAR(this->target(0, TestFixture::Rows::rampDuration), 0.1, 1e-4) << "the fade lasts the release";
    // 88 frames have passed, so this stops one short, at 5512; 125 percent of 0.1 s is 5512.5
    // frames, rounded up.
    this->elapse(5513 - 88 - 1); // 125 ms is 5513 frames
    EXPECT_TRUE(this->playing(0));
    this->elapse(1);
    EXPECT_FALSE(this->playing(0));
}

TYPED_TEST(VoiceBank, StrikingAHeldNoteRetunesItsVoiceWithoutANewAttack) {
    this->play(60, 127);
    const auto generation = this->bank->generationOf(0);
    this->play(60, 64);
    EXPECT_EQ(this->bank->activeVoices.size(), 1u);
    EXPECT_EQ(this->bank->generationOf(0), generation);
    EXPECT_NEAR(this->target(0, TestFixture::Rows::amplitude), 64.0 / 127.0, 1e-6);
}

TYPED_TEST(VoiceBank, GlidesByTheIntervalInMonoModeAndBackToTheNoteStillHeld) {
    this->bank->monoMode = true;
    this->bank->isLegato = false;
    this->bank->portamentoTime = 0.2;
    struct Case {
        std::uint8_t second;
        double glideSeconds;
    };
    // Portamento time is per octave: 69 to 81 is 12 semitones and takes 0.2 s, while 69 to 76 is 7
    // semitones and takes 0.2 * 7 / 12, about 0.117 s. The glide back takes the full 0.2 s in both
    // cases.
    for (const Case c : {Case{81, 0.2}, Case{76, 0.2 * 7 / 12}}) {
        SCOPED_TRACE(int(c.second));
        this->play(69);
        this->play(c.second);
        const int voice = this->voiceOf(c.second);
        EXPECT_EQ(voice, this->voiceOf(69)) << "one voice glides";
        EXPECT_NEAR(this->target(voice, TestFixture::Rows::frequency), 440.0 * std::exp2((c.second - 69) / 12.0), 1e-2);
        EXPECT_NEAR(this->target(voice, TestFixture::Rows::rampDuration), c.glideSeconds, 1e-4);
        // Releasing the upper note glides back to A4 over the portamento time.
        this->bank->stop(c.second);
        // Counts no frames, so the glide back must be due as soon as the note is released.
        this->elapse(0);
        EXPECT_NEAR(this->target(voice, TestFixture::Rows::frequency), 440.0, 1e-2);
        EXPECT_NEAR(this->target(voice, TestFixture::Rows::rampDuration), 0.2, 1e-4);
        EXPECT_TRUE(this->playing(voice));
        this->bank->stop(69);
        this->elapse(44100);
        EXPECT_FALSE(this->playing(voice));
    }
}

TYPED_TEST(VoiceBank, KillAndPanicSilenceAtOnce) {
    this->play(60);
    this->play(62);
    this->bank->killNote(60);
    EXPECT_FALSE(this->playing(0));
    EXPECT_EQ(this->voiceOf(60), -1);
    EXPECT_TRUE(this->playing(1));
    this->bank->silenceAllVoices();
    EXPECT_FALSE(this->playing(1));
    EXPECT_TRUE(this->bank->activeVoices.empty());
    this->bank->stop(62); // no entry: nothing happens
    EXPECT_EQ(this->bank->pendingActionCount(), 0u);
}

using PulseWidthBank = VoiceBank<PWMOscillator>;

TEST_F(PulseWidthBank, DefersThePulseWidthByTenMilliseconds) {
    bank->pwm = 0.3;
    bank->play(60, 127, true);
    EXPECT_NEAR(target(0, Rows::pulseWidth), 0.5, 1e-6);
    // 10 ms at 44.1 kHz is 441 frames: 440 leave the width at 0.5 and the next one moves it to
    // 0.3. The note played without deferral has 0.3 straight away.
    elapse(440);
    EXPECT_NEAR(target(0, Rows::pulseWidth), 0.5, 1e-6);
    elapse(1);
    EXPECT_NEAR(target(0, Rows::pulseWidth), 0.3, 1e-6);
    bank->play(62, 127, false);
    EXPECT_NEAR(target(1, Rows::pulseWidth), 0.3, 1e-6);
}

using MorphingBank = VoiceBank<MorphOscillator>;

TEST_F(MorphingBank, SharesItsFourTablesAmongAllVoices) {
    ASSERT_EQ(bank->tables().size(), 4u);
    for (const auto& oscillator : bank->oscillators) EXPECT_EQ(oscillator->waveformArray(), bank->tables());
}

} // namespace
