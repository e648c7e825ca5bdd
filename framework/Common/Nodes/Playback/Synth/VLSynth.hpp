#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Playback/Synth/VLSynthAudioUnit.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"

#include <array>
#include <cstdint>
#include <memory>

// The framework's polyphonic synthesizer as a node: 32 voices of two detuned ensembles and a drawbar
// oscillator through a resonant low-pass filter, with amplitude and filter envelopes. It instantiates its
// unit, pushes its fourteen values to the kernel at once, offers them as properties and plays notes through
// the kernel's bridge functions; without a unit every note call does nothing and every setter only stores its
// value. Control thread unless a method says otherwise.
class VLSynth : public VLPolyphonicNode, public VLComponent<VLSynth, VLSynthAudioUnit> {
public:
    static constexpr const char* kClassName = "VLSynth";
    using P = VLSynthParameters;

    // The construction values, in the constructor's order (times in seconds, levels as fractions, resonance
    // in dB); `filterEnable` is accepted and not used.
    struct Settings {
        double masterVolume = 1;
        double pitchBend = 0;
        double vibratoDepth = 0;
        double filterCutoff = 4;
        double filterStrength = 20;
        double filterResonance = 0;
        double attackDuration = 0;
        double decayDuration = 0;
        double sustainLevel = 1;
        double releaseDuration = 0;
        bool filterEnable = false;
        double filterAttackDuration = 0;
        double filterDecayDuration = 0;
        double filterSustainLevel = 1;
        double filterReleaseDuration = 0;
    };

    // Instrument "VLsy" of manufacturer "VeLr", flags 2, built once.
    static const AudioComponentDescription& ComponentDescription();

    // A synth with these settings, its unit instantiated and every value sent to the kernel immediately.
    static std::shared_ptr<VLSynth> create(const Settings& settings);
    // A synth with the default settings.
    static std::shared_ptr<VLSynth> create();

    const std::shared_ptr<VLSynthAudioUnit>& internalAU() const noexcept { return internalAU_; }
    // The tree parameter of an address below 14, null without a unit or tree.
    std::shared_ptr<AUParameter> parameter(AUParameterAddress address) const;

    // Glide time of addresses 0 … 5, seconds; every write reaches the kernel.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);

    double masterVolume() const noexcept { return values_[P::masterVolume]; }
    void setMasterVolume(double value) { setRamped(P::masterVolume, value); }
    double pitchBend() const noexcept { return values_[P::pitchBend]; }
    void setPitchBend(double value) { setRamped(P::pitchBend, value); }
    double vibratoDepth() const noexcept { return values_[P::vibratoDepth]; }
    void setVibratoDepth(double value) { setRamped(P::vibratoDepth, value); }
    double filterCutoff() const noexcept { return values_[P::filterCutoff]; }
    void setFilterCutoff(double value) { setRamped(P::filterCutoff, value); }
    double filterStrength() const noexcept { return values_[P::filterStrength]; }
    void setFilterStrength(double value) { setRamped(P::filterStrength, value); }
    double filterResonance() const noexcept { return values_[P::filterResonance]; }
    void setFilterResonance(double value) { setRamped(P::filterResonance, value); }
    double attackDuration() const noexcept { return values_[P::attackDuration]; }
    void setAttackDuration(double value) { setDirect(P::attackDuration, value); }
    double decayDuration() const noexcept { return values_[P::decayDuration]; }
    void setDecayDuration(double value) { setDirect(P::decayDuration, value); }
    double sustainLevel() const noexcept { return values_[P::sustainLevel]; }
    void setSustainLevel(double value) { setDirect(P::sustainLevel, value); }
    double releaseDuration() const noexcept { return values_[P::releaseDuration]; }
    void setReleaseDuration(double value) { setDirect(P::releaseDuration, value); }
    double filterAttackDuration() const noexcept { return values_[P::filterAttackDuration]; }
    void setFilterAttackDuration(double value) { setDirect(P::filterAttackDuration, value); }
    double filterDecayDuration() const noexcept { return values_[P::filterDecayDuration]; }
    void setFilterDecayDuration(double value) { setDirect(P::filterDecayDuration, value); }
    double filterSustainLevel() const noexcept { return values_[P::filterSustainLevel]; }
    void setFilterSustainLevel(double value) { setDirect(P::filterSustainLevel, value); }
    double filterReleaseDuration() const noexcept { return values_[P::filterReleaseDuration]; }
    void setFilterReleaseDuration(double value) { setDirect(P::filterReleaseDuration, value); }

    // Stops the note at once, even while the sustain pedal holds it. Any thread.
    virtual void silence(std::uint8_t noteNumber);
    // Any thread.
    virtual void sustainPedal(bool pedalDown);

    // Plays the note at `frequency` Hz; the channel is not used. Any thread.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel) override;
    using VLPolyphonicNode::play;
    // Releases the note (the sustain pedal may hold it). Any thread.
    void stop(std::uint8_t noteNumber) override;

private:
    VLSynth() = default;

    void setRamped(AUParameterAddress address, double value);
    void setDirect(AUParameterAddress address, double value);
    VLDSPBase* kernel() const noexcept { return internalAU_ ? internalAU_->dsp() : nullptr; }

    std::shared_ptr<VLSynthAudioUnit> internalAU_;
    std::array<std::shared_ptr<AUParameter>, P::kTreeCount> parameters_;
    double rampDuration_ = 0.0;
    std::array<double, P::kTreeCount> values_{};
};
