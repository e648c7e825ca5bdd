#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicDSPKernel.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicModulation.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLVoiceOscillators.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

// The common parameters of the oscillator banks, addresses 0 to 7; members add theirs
// from 8 on. Durations in seconds, levels as fractions, `pitchBend` and `vibratoDepth` in
// semitones, `vibratoRate` in hertz, `detuningOffset` in cents (stored, not heard).
struct VLBankParameters {
    enum Address : AUParameterAddress {
        attackDuration = 0,
        decayDuration,
        sustainLevel,
        releaseDuration,
        pitchBend,
        vibratoDepth,
        vibratoRate,
        detuningOffset,
        firstMemberAddress,
    };
    using P = VLPolyphonicParameter;
    using U = AudioUnitParameterUnit;
    static constexpr std::array<VLPolyphonicParameter, 8> common = {{
        P::row("attackDuration", "Attack", attackDuration, 0, 1, U::Seconds, 0.1f, 0, 99, P::kEnvelopeFlags),
        P::row("decayDuration", "Decay", decayDuration, 0, 1, U::Seconds, 0.1f, 0, 99, P::kEnvelopeFlags),
        P::row("sustainLevel", "Sustain Level", sustainLevel, 0, 1, U::Generic, 1, 0, 99, P::kEnvelopeFlags),
        P::row("releaseDuration", "Release", releaseDuration, 0, 1, U::Seconds, 0.1f, 0, 99, P::kEnvelopeFlags),
        // The direct setter takes twice the bend that tree values and ramps may.
        {{"pitchBend", "Pitch Bend", pitchBend, -48, 48, U::RelativeSemiTones, 0, 0}, -24, 24, -48, 48},
        P::row("vibratoDepth", "Vibrato Depth", vibratoDepth, 0, 24, U::RelativeSemiTones, 0, 0, 24),
        P::row("vibratoRate", "Vibrato Rate", vibratoRate, 0, 600, U::Hertz, 0, 0, 600),
        P::row("detuningOffset", "Detuning Offset", detuningOffset, -100, 100, U::Cents, 0, -100, 100),
    }};
};

// The common table followed by a member's own rows, as one table. Any thread.
template <std::size_t N>
constexpr std::array<VLPolyphonicParameter, 8 + N> bankTable(const std::array<VLPolyphonicParameter, N>& own) {
    return joinPolyphonicTables(VLBankParameters::common, own);
}

// The kernel base of the oscillator banks: every voice runs one oscillator through its
// envelope, under the pitch bend and the vibrato all voices share. The vibrato moves the
// pitch by up to `vibratoDepth` semitones, sinusoidally at `vibratoRate` hertz, its phase
// running on continuously from call to call at the rate given to `init`.
class VLBankDSPKernel : public VLPolyphonicDSPKernel {
public:
    using VLPolyphonicDSPKernel::VLPolyphonicDSPKernel;

    // The base's reset, and the vibrato back to phase 0. Render thread while live, else control.
    void reset() noexcept override {
        VLPolyphonicDSPKernel::reset();
        vibrato_.rewind();
    }

    // The vibrato factor of each frame of the present stretch, or null without vibrato. Render thread.
    const float* vibrato() const noexcept { return vibrato_.factors(); }

protected:
    void prepareStretch(std::uint32_t frameCount) noexcept override {
        vibrato_.prepare(frameCount, value(VLBankParameters::vibratoDepth) / 12.0f,
                         value(VLBankParameters::vibratoRate), renderRate());
    }

private:
    VLPolyphonicModulation vibrato_;
};

// A bank member's kernel: `Member` names `Oscillator` (Polysynths/VLVoiceOscillators.hpp),
// `table` (the common rows and its own), `own` (its own addresses in the oscillator's order),
// `kUnitResets` (its unit offers `reset`) and `kResetsAtConstruction` (the unit is set up
// from its construction).
template <class Member>
class VLBankMemberDSPKernel final : public VLBankDSPKernel {
public:
    using Oscillator = typename Member::Oscillator;
    static constexpr auto& table = Member::table;
    static constexpr std::uint32_t kTableCount = Oscillator::kTableCount;
    static constexpr bool kUnitResets = Member::kUnitResets;

    // One oscillator through its envelope: per frame the oscillator at the bent frequency
    // (times the vibrato), scaled by the envelope and the velocity amplitude.
    class Voice final : public NoteState {
    public:
        using NoteState::NoteState;

        bool init() noexcept override {
            if (!oscillator.start(kernel->sp, kernel->tables())) return false;
            sp_adsr_init(kernel->sp, &adsr);
            return true;
        }
        void clear() noexcept override {
            oscillator.stop();
            NoteState::clear();
        }
        void start(float frequency, int velocity) noexcept override {
            frequency_ = frequency;
            velocityAmplitude_ = static_cast<float>(squaredVelocityAmplitude(velocity));
        }
        void run(std::uint32_t frameCount, float* out) noexcept override {
            const auto& k = static_cast<const VLBankDSPKernel&>(*kernel);
            const float* const v = k.values();
            const float bent = prepareRun<Member>(oscillator, v, frequency_);
            const float gain = velocityAmplitude_;
            const float* const vibrato = k.vibrato();
            float* const levels = kernel->scratch(0);
            platform::soundpipe::adsrBlock(adsr, internalGate, levels, static_cast<int>(frameCount));
            if (vibrato == nullptr) {
                oscillator.setFrequency(bent);
                for (std::uint32_t i = 0; i < frameCount; ++i) out[i] += levels[i] * gain * oscillator.sample();
            } else {
                for (std::uint32_t i = 0; i < frameCount; ++i) {
                    oscillator.setFrequency(bent * vibrato[i]);
                    out[i] += levels[i] * gain * oscillator.sample();
                }
            }
            amp = frameCount > 0 ? levels[frameCount - 1] : amp;
            finishRun();
        }

        Oscillator oscillator;

    private:
        float frequency_ = 0.0f;
        float velocityAmplitude_ = 0.0f;
    };

    // Control thread.
    VLBankMemberDSPKernel() : VLBankDSPKernel(table) {
        makeVoices<Voice>(*this);
        if constexpr (Member::kResetsAtConstruction) reset();
    }

    // The base's init, then every voice's oscillator made ready at the new rate.
    void init(int channelCount, double sampleRate) noexcept override {
        VLBankDSPKernel::init(channelCount, sampleRate);
        for (int note = 0; note < kNoteCount; ++note) static_cast<Voice&>(noteState(note)).oscillator.prepare(sp);
    }
};
