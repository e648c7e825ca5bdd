#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicModulation.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLVoiceOscillators.hpp"
#include "platform/soundpipe/sp_moogladder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

// The common parameters of the filter synths: addresses 0 to 17 and 19 to 25; members use 18
// and, past the common ones, 26 and 27. Durations in seconds, levels as fractions,
// `pitchBend`, `vibratoDepth` and `pitchADSRSemitones` in semitones, `filterLFODepth` in
// octaves, the rates and the cutoff in hertz. `isMonophonic` and `isLegato` are kept, not heard.
struct VLFilterSynthParameters {
    enum Address : AUParameterAddress {
        attackDuration = 0,
        decayDuration,
        sustainLevel,
        releaseDuration,
        pitchBend,
        vibratoDepth,
        vibratoRate,
        filterCutoffFrequency,
        filterResonance,
        filterAttackDuration,
        filterDecayDuration,
        filterSustainLevel,
        filterReleaseDuration,
        filterEnvelopeStrength,
        filterKeyTracking,
        filterVelocity,
        filterLFODepth,
        filterLFORate,
        firstMemberAddress,
        pitchADSRSemitones = 19,
        pitchAttackDuration,
        pitchDecayDuration,
        pitchSustainLevel,
        pitchReleaseDuration,
        isMonophonic,
        isLegato,
        afterCommonAddresses,
    };
    using P = VLPolyphonicParameter;
    using U = AudioUnitParameterUnit;
    static constexpr auto E = P::kEnvelopeFlags;
    static constexpr std::array<VLPolyphonicParameter, 25> common = {{
        P::row("attackDuration", "Attack", attackDuration, 0, 1, U::Seconds, 0.1f, 0, 99, E),
        P::row("decayDuration", "Decay", decayDuration, 0, 1, U::Seconds, 0.1f, 0, 99, E),
        P::row("sustainLevel", "Sustain Level", sustainLevel, 0, 1, U::Generic, 1, 0, 99, E),
        P::row("releaseDuration", "Release", releaseDuration, 0, 1, U::Seconds, 0.1f, 0, 99, E),
        P::row("pitchBend", "Pitch Bend", pitchBend, -48, 48, U::RelativeSemiTones, 0, -127, 127),
        P::row("vibratoDepth", "Vibrato Depth", vibratoDepth, 0, 24, U::RelativeSemiTones, 0, 0, 24),
        P::row("vibratoRate", "Vibrato Rate", vibratoRate, 0, 600, U::Hertz, 0, 0, 600),
        P::row("filterCutoffFrequency", "Filter Cutoff Frequency", filterCutoffFrequency, 0, 22050, U::Generic, 0.1f,
               0, 22050),
        P::row("filterResonance", "Filter Resonance", filterResonance, 0, 0.99f, U::Generic, 0, 0, 0.99f),
        P::row("filterAttackDuration", "Filter Attack Duration", filterAttackDuration, 0, 1, U::Generic, 0.1f, 0, 99),
        P::row("filterDecayDuration", "Filter Decay Duration", filterDecayDuration, 0, 1, U::Generic, 0.1f, 0, 99),
        P::row("filterSustainLevel", "Filter Sustain Level", filterSustainLevel, 0, 1, U::Generic, 1, 0, 99),
        P::row("filterReleaseDuration", "Filter Release Duration", filterReleaseDuration, 0, 1, U::Generic, 0.1f, 0,
               99),
        P::row("filterEnvelopeStrength", "Filter Envelope Strength", filterEnvelopeStrength, 0, 1, U::Generic, 0, 0,
               1),
        P::row("filterKeyTracking", "Filter Key Tracking", filterKeyTracking, 0, 1, U::Generic, 0, 0, 1),
        P::row("filterVelocity", "Filter Velocity", filterVelocity, 0, 1, U::Generic, 0, 0, 2),
        P::row("filterLFODepth", "Filter LFO Depth", filterLFODepth, 0, 1, U::Generic, 0, 0, 1),
        P::row("filterLFORate", "Filter LFO Rate", filterLFORate, 0, 600, U::Generic, 0, 0, 600),
        P::row("pitchADSRSemitones", "Pitch ADSR Semitones", pitchADSRSemitones, -100, 100, U::Generic, 0, -100, 100),
        P::row("pitchAttackDuration", "Pitch Attack Duration", pitchAttackDuration, 0, 1, U::Generic, 0.002f, 0, 99),
        P::row("pitchDecayDuration", "Pitch Decay Duration", pitchDecayDuration, 0, 1, U::Generic, 0.002f, 0, 99),
        P::row("pitchSustainLevel", "Pitch Sustain Level", pitchSustainLevel, 0, 1, U::Generic, 0, 0, 99),
        P::row("pitchReleaseDuration", "Pitch Release Duration", pitchReleaseDuration, 0, 1, U::Generic, 0.002f, 0,
               99),
        P::row("isMonophonic", "Is Monophonic", isMonophonic, 0, 1, U::Generic, 0, 0, 1),
        P::row("isLegato", "Is Legato", isLegato, 0, 1, U::Generic, 0, 0, 1),
    }};
};

// The common table followed by a member's own rows, as one table. Any thread.
template <std::size_t N>
constexpr std::array<VLPolyphonicParameter, 25 + N> filterSynthTable(
    const std::array<VLPolyphonicParameter, N>& own) {
    return joinPolyphonicTables(VLFilterSynthParameters::common, own);
}

// The kernel base of the filter synths: every voice runs an oscillator into a four-pole
// ladder low-pass and scales it by its amplitude envelope. The cutoff moves with the filter
// envelope, the filter LFO (`filterLFODepth` octaves at `filterLFORate` hertz) and, in some
// members, the note and its velocity; the pitch follows the bend, the vibrato and, in some
// members, a pitch envelope. The vibrato and LFO phases run on continuously at the rate
// given to `init`.
class VLFilterSynthDSPKernel : public VLPolyphonicDSPKernel {
public:
    // `vibratoSpeed`: the vibrato runs at that many times `vibratoRate`. Control thread.
    VLFilterSynthDSPKernel(std::span<const VLPolyphonicParameter> table, float vibratoSpeed)
        : VLPolyphonicDSPKernel(table), vibratoSpeed_(vibratoSpeed) {}

    // The base's reset, and the vibrato and LFO back to phase 0.
    void reset() noexcept override {
        VLPolyphonicDSPKernel::reset();
        vibrato_.rewind();
        lfo_.rewind();
    }

    // Per-frame factors of the present stretch, or null without modulation. Render thread.
    const float* vibrato() const noexcept { return vibrato_.factors(); }
    const float* lfo() const noexcept { return lfo_.factors(); }

protected:
    void prepareStretch(std::uint32_t frameCount) noexcept override {
        using A = VLFilterSynthParameters;
        vibrato_.prepare(frameCount, value(A::vibratoDepth) / 12.0f, vibratoSpeed_ * value(A::vibratoRate),
                         renderRate());
        lfo_.prepare(frameCount, value(A::filterLFODepth), value(A::filterLFORate), renderRate());
    }

private:
    VLPolyphonicModulation vibrato_;
    VLPolyphonicModulation lfo_;
    float vibratoSpeed_;
};

// The offset that key tracking adds to the cutoff of a voice at `bent` hertz. Any thread.
inline float keyTrackingOffset(float bent, float cutoff, float tracking) noexcept {
    const float r = bent / 130.81f;
    const float e = std::max(1.0f / (12.0f - std::log2(r)), 1.0f / 24.0f);
    return (22050.0f - cutoff) / 3.33f * (std::pow(r, e) - 1.0f) * tracking;
}

// The ladder runs its voice 24 dB down and the voice comes back up after it. The ladder's
// saturator bounds its resonance near ±1 and squashes anything louder: a full voice came out
// 2 dB quieter than the same oscillator's bank voice, loud notes lost more than soft ones, and
// a sine gained a third harmonic 24 dB under it, all with the filter wide open. At this
// headroom a full voice stays linear (its third harmonic some 70 dB under it) and the
// filter's own gain is what shapes it.
inline constexpr float kLadderDrive = 1.0f / 16.0f;
inline constexpr float kLadderMakeUp = 16.0f;

// What a filter synth voice's body hands its ladder for each frame of a stretch: the
// ladder's input and cutoff, and the amplitude envelope that scales its output.
struct VLFilterSynthVoiceBody {
    float* input;
    float* cutoff;
    float* level;
};

// A filter synth member's kernel: `Member` names `Oscillator`, `table`, `own` (its own
// addresses in the oscillator's order), `kPitchEnvelope`, `kKeyTracking`, `kFilterVelocity`,
// `kLinearVelocity` (velocity / 127 instead of its square), `kVibratoSpeed`, `kUnitResets`
// and `kResetsAtConstruction`.
template <class Member>
class VLFilterSynthMemberDSPKernel final : public VLFilterSynthDSPKernel {
public:
    using Oscillator = typename Member::Oscillator;
    using A = VLFilterSynthParameters;
    static constexpr auto& table = Member::table;
    static constexpr std::uint32_t kTableCount = Oscillator::kTableCount;
    static constexpr bool kUnitResets = Member::kUnitResets;

    class Voice final : public NoteState {
    public:
        using NoteState::NoteState;

        bool init() noexcept override {
            if (!oscillator.start(kernel->sp, kernel->tables())) return false;
            sp_adsr_init(kernel->sp, &adsr);
            sp_adsr_init(kernel->sp, &fadsr);
            sp_moogladder_init(kernel->sp, &loPass);
            loPass.freq = 22050.0f;
            loPass.res = 0.0f;
            if constexpr (Member::kPitchEnvelope) sp_adsr_init(kernel->sp, &pitchAdsr);
            return true;
        }
        void clear() noexcept override {
            oscillator.stop();
            NoteState::clear();
            filter = 0.0f;
        }
        void start(float frequency, int velocity) noexcept override {
            frequency_ = frequency;
            velocityAmplitude_ = Member::kLinearVelocity ? static_cast<float>(velocity) / 127.0f
                                                         : static_cast<float>(squaredVelocityAmplitude(velocity));
        }
        void run(std::uint32_t frameCount, float* out) noexcept override;
        // The voice's body up to its ladder (whose resonance the caller sets): the amplitude
        // envelope of every frame into `levels`, then per frame `sink(frame, ladder input,
        // cutoff)`.
        template <class Sink>
        void runBody(std::uint32_t frameCount, float* levels, Sink&& sink) noexcept;
        // The body with every frame's ladder input, cutoff and level kept in `body`.
        void prepareBody(std::uint32_t frameCount, const VLFilterSynthVoiceBody& body) noexcept {
            loPass.res = kernel->value(A::filterResonance);
            runBody(frameCount, body.level, [&body](std::uint32_t i, float x, float cutoff) {
                body.input[i] = x;
                body.cutoff[i] = cutoff;
            });
        }
        // After the ladder: a released voice whose envelope has fallen silent leaves the list.
        void finish() noexcept { finishRun(); }

        Oscillator oscillator;
        sp_adsr fadsr;
        sp_adsr pitchAdsr;
        sp_moogladder loPass;
        float filter = 0.0f;

    private:
        float frequency_ = 0.0f;
        float velocityAmplitude_ = 0.0f;
    };

    // Voices whose ladders run side by side: their steps are independent, so the processor
    // overlaps them.
    static constexpr std::size_t kGroup = 4;

    // Control thread.
    VLFilterSynthMemberDSPKernel() : VLFilterSynthDSPKernel(table, Member::kVibratoSpeed) {
        for (std::size_t g = 0; g < kGroup; ++g) {
            for (auto& buffer : bodyScratch_[g]) buffer.assign(kMaximumStretch, 0.0f);
            bodies_[g] = {bodyScratch_[g][0].data(), bodyScratch_[g][1].data(), bodyScratch_[g][2].data()};
        }
        makeVoices<Voice>(*this);
        if constexpr (Member::kResetsAtConstruction) reset();
    }

    void init(int channelCount, double sampleRate) noexcept override {
        VLFilterSynthDSPKernel::init(channelCount, sampleRate);
        for (int note = 0; note < kNoteCount; ++note) static_cast<Voice&>(noteState(note)).oscillator.prepare(sp);
    }

protected:
    // The voices in groups of up to `kGroup`: each group's bodies, then their ladders side by
    // side, each frame summed in list order; a group of one runs as a lone voice. Render thread.
    void runVoices(std::uint32_t frameCount, float* mix) noexcept override {
        for (NoteState* voice = playingNotes; voice != nullptr;) {
            Voice* group[kGroup];
            std::size_t n = 0;
            for (; voice != nullptr && n < kGroup; voice = voice->next) group[n++] = static_cast<Voice*>(voice);
            if (n == 1) {
                group[0]->run(frameCount, mix);
                continue;
            }
            for (std::size_t g = 0; g < n; ++g) group[g]->prepareBody(frameCount, bodies_[g]);
            switch (n) {
            case 4: runLadders<4>(group, frameCount, mix); break;
            case 3: runLadders<3>(group, frameCount, mix); break;
            default: runLadders<2>(group, frameCount, mix); break;
            }
            for (std::size_t g = 0; g < n; ++g) group[g]->finish();
        }
    }

private:
    // `N` voices' ladders over their prepared bodies, added to `mix` at their levels. The
    // ladders run on local copies, which no store to `mix` can touch. Render thread.
    template <std::size_t N>
    void runLadders(Voice* const* group, std::uint32_t frameCount, float* mix) noexcept {
        sp_moogladder ladders[N];
        for (std::size_t g = 0; g < N; ++g) ladders[g] = group[g]->loPass;
        for (std::uint32_t i = 0; i < frameCount; ++i)
            for (std::size_t g = 0; g < N; ++g) {
                ladders[g].freq = bodies_[g].cutoff[i];
                mix[i] += bodies_[g].level[i] * kLadderMakeUp *
                          platform::soundpipe::moogladderStep(ladders[g], kLadderDrive * bodies_[g].input[i]);
            }
        for (std::size_t g = 0; g < N; ++g) group[g]->loPass = ladders[g];
    }

    std::array<std::array<std::vector<float>, 3>, kGroup> bodyScratch_;
    std::array<VLFilterSynthVoiceBody, kGroup> bodies_{};
};

template <class Member>
void VLFilterSynthMemberDSPKernel<Member>::Voice::run(std::uint32_t frameCount, float* out) noexcept {
    // A lone voice runs its ladder within its body's loop, where the body's work fills the
    // ladder's waits.
    float* const levels = kernel->scratch(0);
    loPass.res = kernel->value(A::filterResonance);
    sp_moogladder ladder = loPass;
    runBody(frameCount, levels, [&](std::uint32_t i, float x, float cutoff) {
        ladder.freq = cutoff;
        out[i] += levels[i] * kLadderMakeUp * platform::soundpipe::moogladderStep(ladder, kLadderDrive * x);
    });
    loPass = ladder;
    finishRun();
}

template <class Member>
template <class Sink>
void VLFilterSynthMemberDSPKernel<Member>::Voice::runBody(std::uint32_t frameCount, float* const levels,
                                                          Sink&& sink) noexcept {
    using platform::soundpipe::adsrBlock;
    using platform::soundpipe::adsrFrame;
    auto& k = static_cast<VLFilterSynthDSPKernel&>(*kernel);
    const float* const v = k.values();
    const float bent = prepareRun<Member>(oscillator, v, frequency_);
    fadsr.atk = v[A::filterAttackDuration];
    fadsr.dec = v[A::filterDecayDuration];
    fadsr.sus = v[A::filterSustainLevel];
    fadsr.rel = v[A::filterReleaseDuration];
    const float cutoff = v[A::filterCutoffFrequency];
    const float strength = v[A::filterEnvelopeStrength];
    float keyOffset = 0.0f;
    if constexpr (Member::kKeyTracking)
        if (bent > 130.81f) keyOffset = keyTrackingOffset(bent, cutoff, v[A::filterKeyTracking]);
    float velocityFactor = 1.0f;
    if constexpr (Member::kFilterVelocity)
        velocityFactor = v[A::filterVelocity] * velocityAmplitude_ + (1.0f - v[A::filterVelocity]);
    const float semitones = Member::kPitchEnvelope ? v[A::pitchADSRSemitones] : 0.0f;
    if constexpr (Member::kPitchEnvelope) {
        pitchAdsr.atk = v[A::pitchAttackDuration];
        pitchAdsr.dec = v[A::pitchDecayDuration];
        pitchAdsr.sus = v[A::pitchSustainLevel];
        pitchAdsr.rel = v[A::pitchReleaseDuration];
    }
    const float* const vibrato = k.vibrato();
    const float* const lfo = k.lfo();
    float* const filterLevels = kernel->scratch(1);
    adsrBlock(adsr, internalGate, levels, static_cast<int>(frameCount));
    adsrBlock(fadsr, internalGate, filterLevels, static_cast<int>(frameCount));
    if (vibrato == nullptr && semitones == 0.0f) oscillator.setFrequency(bent);
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        if (vibrato != nullptr || semitones != 0.0f) {
            float hz = vibrato != nullptr ? bent * vibrato[i] : bent;
            if (semitones != 0.0f) hz *= std::exp2(semitones * adsrFrame(pitchAdsr, internalGate) / 12.0f);
            oscillator.setFrequency(hz);
        }
        const float x = velocityAmplitude_ * oscillator.sample();
        float c = std::clamp(lfo != nullptr ? cutoff * lfo[i] : cutoff, 0.0f, 22050.0f);
        const float envelope = filterLevels[i] * strength;
        c += (22050.0f - c) * envelope * velocityFactor;
        if constexpr (Member::kKeyTracking) c += keyOffset;
        sink(i, x, std::clamp(c, 0.0f, 22050.0f));
    }
    if (frameCount > 0) {
        amp = levels[frameCount - 1];
        filter = filterLevels[frameCount - 1] * strength;
    }
}
