#pragma once

#include "app/Audio/FrameDeadlines.hpp"

#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelope.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"
#include "framework/core/VLAudioUnitBase.hpp"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// One sounding note of a voice bank and the voice that plays it.
struct ActiveVoice {
    std::uint8_t note = 0;
    int voiceIndex = 0;
    bool operator==(const ActiveVoice&) const = default;
};

// The shared voice logic of the instrument's two oscillator banks: a fixed set of voices, each
// an oscillator feeding its own amplitude envelope, all summed by one mixer that is the bank's
// node. Free-voice search with stealing, mono mode with legato and glide back to held notes,
// glide time scaled by the interval, and releases whose fade (after 2 % of the release) and
// stop (after 125 %) are frame-counted deadlines of the note path.
//
// Every voice carries a generation number that each start of its oscillator raises; a delayed
// fade or stop meant for an earlier note on that voice is ignored, so a stolen voice's new note
// is never cut. The note operations, `advance` and the panic run on the note path's one
// consumer (the render thread's pre-render step, or the control thread while nothing renders):
// they touch the voices only through their units' lock-free parameter setters and atomic start
// and stop, and allocate nothing. Construction and the envelope values: control thread.
template <class Oscillator, class Rows>
class OscillatorVoiceBank : public VLPolyphonicNode {
public:
    static constexpr std::size_t kMaxActiveVoices = 128;

    std::vector<std::shared_ptr<Oscillator>> oscillators;
    // The sounding notes in the order they started. Consumer only.
    std::vector<ActiveVoice> activeVoices;
    // Glide time of one octave in seconds. Written by the control thread, read by the consumer.
    std::atomic<double> portamentoTime{0.2};
    std::atomic<bool> monoMode{false};
    int maxPolyphony = 0;
    const double rampDuration = 0.01;
    const int rampSteps = 1;
    std::vector<std::shared_ptr<VLAmplitudeEnvelope>> envelopes;
    std::atomic<bool> isLegato{true};
    // Frequency of the last note started, in hertz. Consumer only.
    double lastFrequency = 0;
    // Semitones added to every note number at note-on. Consumer only.
    double pitchBend = 0;
    ActiveVoice lastPlayedVoice{};
    double attack = 0.01, decay = 0.5, sustain = 1, release = 0.2;

    // Frames per second of the deadlines. Control thread, before notes arrive.
    void setSampleRate(double sampleRate) noexcept { sampleRate_ = sampleRate > 0 ? sampleRate : 44100.0; }

    // Releases the note's voice, or in mono mode glides back to the last note still held.
    void stop(std::uint8_t noteNumber) override {
        auto entry = findEntry(noteNumber);
        if (entry == activeVoices.end()) return;
        lastPlayedVoice = *entry;
        activeVoices.erase(entry);
        if (monoMode.load(std::memory_order_relaxed) && !activeVoices.empty()) {
            const ActiveVoice back = activeVoices.back();
            deferOrDo(0, {Action::glideBack, back.voiceIndex, voices_[back.voiceIndex].generation, back.note, 0});
            return;
        }
        releaseVoice(lastPlayedVoice.voiceIndex);
    }

    // Silences every voice of the note at once; envelopes are left as they are.
    void killNote(std::uint8_t noteNumber) {
        for (auto i = activeVoices.size(); i-- > 0;) {
            if (activeVoices[i].note != noteNumber) continue;
            silence(activeVoices[i].voiceIndex);
            activeVoices.erase(activeVoices.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // Every voice silenced and stopped, the active list emptied (the panic's last step).
    void silenceAllVoices() {
        for (std::size_t k = 0; k < voices_.size(); ++k) silence(static_cast<int>(k));
        activeVoices.clear();
    }

    // The first voice not playing; when all play, the smallest voice index in use is released,
    // its entries removed, and returned.
    int findFreeVoice() {
        for (std::size_t k = 0; k < voices_.size(); ++k)
            if (!voices_[k].oscillator->isPlaying()) return static_cast<int>(k);
        int stolen = activeVoices.empty() ? 0 : activeVoices.front().voiceIndex;
        for (const ActiveVoice& entry : activeVoices) stolen = std::min(stolen, entry.voiceIndex);
        releaseVoice(stolen);
        std::erase_if(activeVoices, [stolen](const ActiveVoice& e) { return e.voiceIndex == stolen; });
        return stolen;
    }

    // The release of one voice: a fade over the release time after 2 % of it, a stop after 125 %.
    void releaseVoice(int voiceIndex) {
        if (monoMode.load(std::memory_order_relaxed) && activeVoices.empty() && isLegato.load(std::memory_order_relaxed))
            setRamp(voiceIndex, 0);
        const double releaseSeconds = releaseDurationOf(voiceIndex);
        const std::uint32_t generation = voices_[voiceIndex].generation;
        deferOrDo(seconds(releaseSeconds * 0.02), {Action::fade, voiceIndex, generation, 0, 0});
        deferOrDo(seconds(releaseSeconds * 1.25), {Action::stop, voiceIndex, generation, 0, 0});
    }

    // Runs the delayed actions due by now. Consumer.
    void fireDueActions() {
        deadlines_.fireDue([this](const Action& action) { perform(action); });
    }
    // Moves the deadline clock by one rendered cycle. Consumer.
    void advance(std::uint32_t frames) noexcept { deadlines_.advance(frames); }
    std::size_t pendingActionCount() const noexcept { return deadlines_.pendingCount(); }
    std::uint32_t generationOf(int voiceIndex) const noexcept { return voices_[voiceIndex].generation; }
    // The value last given to a row of a voice's oscillator (the kernel glides towards it).
    double voiceValue(int voiceIndex, AUParameterAddress address) const noexcept {
        return address < kRecordedRows ? voices_[voiceIndex].values[address] : 0.0;
    }
    // The glide length in seconds last given to a voice.
    double voiceRamp(int voiceIndex) const noexcept { return voices_[voiceIndex].rampSeconds; }

    // 440 x 2^((n - 69) / 12).
    static double noteFrequency(double note) noexcept { return 440.0 * std::exp2((note - 69.0) / 12.0); }

protected:
    static constexpr AUParameterAddress kRecordedRows = 5;
    struct Voice {
        VLAudioUnitBase* oscillator = nullptr;
        VLAudioUnitBase* envelope = nullptr;
        std::uint32_t generation = 0;
        double rampSeconds = 0;
        std::array<double, kRecordedRows> values{};
    };
    struct Action {
        enum Kind : std::uint8_t { fade, stop, glideBack, pulseWidth } kind = fade;
        int voiceIndex = 0;
        std::uint32_t generation = 0;
        std::uint8_t note = 0;
        double value = 0;
    };

    // Builds the voices from `makeOscillator()`, each into an envelope made with 0.1, 0.1, 1
    // and 0.1 s and then set to the given values, and the mixer of all envelopes as the node.
    template <class Make>
    void buildVoices(int voiceCount, bool mono, double attackSeconds, double decaySeconds, double sustainLevel,
                     double releaseSeconds, Make&& makeOscillator) {
        monoMode = mono;
        maxPolyphony = voiceCount;
        activeVoices.reserve(kMaxActiveVoices);
        for (int i = 0; i < voiceCount; ++i) oscillators.push_back(makeOscillator());
        std::vector<std::shared_ptr<VLNode>> outputs;
        for (const auto& oscillator : oscillators) {
            auto envelope = VLAmplitudeEnvelope::create(oscillator, 0.1, 0.1, 1, 0.1);
            envelope->setAttackDuration(attackSeconds);
            envelope->setDecayDuration(decaySeconds);
            envelope->setSustainLevel(sustainLevel);
            envelope->setReleaseDuration(releaseSeconds);
            envelopes.push_back(envelope);
            outputs.push_back(envelope);
            Voice voice{oscillator->internalAU().get(), envelope->internalAU().get(), 0, 0, {}};
            for (AUParameterAddress a = 0; a < kRecordedRows; ++a)
                voice.values[a] = voice.oscillator ? voice.oscillator->parameterWithAddress(a) : 0.0;
            voices_.push_back(voice);
        }
        attack = attackSeconds;
        decay = decaySeconds;
        sustain = sustainLevel;
        release = releaseSeconds;
        mixer_ = std::make_shared<VLMixer>(outputs);
        // Once every voice is stopped and its envelope idle, the engine leaves the bank out as
        // one until a note or a parameter reaches a voice.
        if (const auto& node = mixer_->avAudioNode()) node->restAsGroup();
        setAvAudioNode(mixer_->avAudioNode());
    }

    // The note-on of both banks; the hooks add what differs.
    void startNote(std::uint8_t noteNumber, std::uint8_t velocity, bool deferPulseWidth) {
        const double v = noteFrequency(pitchBend + noteNumber);
        const double a = velocity / 127.0;
        const double w = lastFrequency;
        lastFrequency = v;
        const double portamento = portamentoTime.load(std::memory_order_relaxed);
        const double g = (w == 0 || portamento == 0) ? 0 : std::fabs(12 * std::log2(w / v)) * portamento / 12;
        const bool mono = monoMode.load(std::memory_order_relaxed);
        const bool legato = isLegato.load(std::memory_order_relaxed);

        if (auto entry = findEntry(noteNumber); entry != activeVoices.end()) {
            const int k = entry->voiceIndex;
            setRamp(k, g);
            setValue(k, Rows::amplitude, a);
            setValue(k, Rows::frequency, v);
            notePulseWidth(k, deferPulseWidth);
            return;
        }
        if (!activeVoices.empty() && mono) {
            const int j = activeVoices.back().voiceIndex;
            setRamp(j, 0);
            setValue(j, Rows::amplitude, a);
            setRamp(j, g);
            setValue(j, Rows::frequency, v);
            append({noteNumber, j});
            notePulseWidth(j, deferPulseWidth);
            return;
        }
        if (activeVoices.empty() && mono) quietLastPlayedVoice(lastPlayedVoice.voiceIndex);

        const int k = findFreeVoice();
        setRamp(k, 0);
        setValue(k, Rows::frequency, mono && !legato ? w : v);
        bool rampSet = false;
        if (w != v) {
            if (!mono) {
                setRamp(k, 0.01);
                rampSet = true;
            } else {
                setRamp(k, g);
                setValue(k, Rows::frequency, v);
            }
        }
        if (!rampSet && (!mono || legato)) setRamp(k, 0.01);
        setValue(k, Rows::amplitude, a);
        append({noteNumber, k});
        ++voices_[k].generation;
        voices_[k].oscillator->start();
        voices_[k].envelope->start();
        notePulseWidth(k, deferPulseWidth);
    }

    // Step 4 of the note-on: the last played voice drops to a whisper. Consumer.
    virtual void quietLastPlayedVoice(int voiceIndex) {
        setRamp(voiceIndex, 0.01);
        setValue(voiceIndex, Rows::amplitude, 0.01);
    }
    // The pulse width of a note-on; nothing in a bank without one. Consumer.
    virtual void notePulseWidth(int, bool) {}

    // Sets a row of voice k's oscillator: at once while its ramp is 0, else gliding.
    void setValue(int k, AUParameterAddress address, double value) noexcept {
        if (address < kRecordedRows) voices_[k].values[address] = value;
        if (voices_[k].rampSeconds == 0) voices_[k].oscillator->setParameterImmediatelyWithAddress(address, float(value));
        else voices_[k].oscillator->setParameterWithAddress(address, static_cast<float>(value));
    }
    void setRamp(int k, double seconds) noexcept {
        voices_[k].rampSeconds = seconds;
        voices_[k].oscillator->setParameterWithAddress(Rows::rampDuration, static_cast<float>(seconds));
    }
    double valueOf(int k, AUParameterAddress address) const noexcept { return voiceValue(k, address); }
    std::uint64_t seconds(double s) const noexcept {
        return s > 0 ? static_cast<std::uint64_t>(std::llround(s * sampleRate_)) : 0;
    }
    // Schedules the action; with every slot taken it runs at once.
    void deferOrDo(std::uint64_t delayFrames, const Action& action) {
        if (!deadlines_.schedule(delayFrames, action)) perform(action);
    }
    virtual void perform(const Action& action) {
        Voice& voice = voices_[action.voiceIndex];
        if (action.generation != voice.generation) return; // meant for an earlier note on this voice
        switch (action.kind) {
        case Action::fade:
            setRamp(action.voiceIndex, releaseDurationOf(action.voiceIndex));
            setValue(action.voiceIndex, Rows::amplitude, 0);
            break;
        case Action::stop:
            voice.oscillator->stop();
            voice.envelope->stop();
            break;
        case Action::glideBack: {
            const double f = noteFrequency(pitchBend + action.note);
            voice.oscillator->start();
            setRamp(action.voiceIndex, portamentoTime.load(std::memory_order_relaxed));
            setValue(action.voiceIndex, Rows::frequency, f);
            if (!isLegato.load(std::memory_order_relaxed)) voice.envelope->start();
            lastFrequency = f;
            break;
        }
        case Action::pulseWidth: break;
        }
    }

    std::vector<Voice> voices_;

private:
    typename std::vector<ActiveVoice>::iterator findEntry(std::uint8_t note) {
        return std::find_if(activeVoices.begin(), activeVoices.end(),
                            [note](const ActiveVoice& e) { return e.note == note; });
    }
    void append(const ActiveVoice& entry) {
        // The list holds at most one entry per note, so the reserved room always suffices.
        if (activeVoices.size() < activeVoices.capacity()) activeVoices.push_back(entry);
    }
    void silence(int k) {
        setRamp(k, 0);
        setValue(k, Rows::amplitude, 0);
        voices_[k].oscillator->stop();
    }
    double releaseDurationOf(int k) const noexcept {
        return voices_[k].envelope->parameterWithAddress(VLAmplitudeEnvelope::Parameters::releaseDuration);
    }

    std::shared_ptr<VLMixer> mixer_;
    FrameDeadlines<Action, 256> deadlines_;
    double sampleRate_ = 44100.0;
};
