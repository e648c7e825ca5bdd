#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSFZLoadResult.hpp"
#include "framework/Common/Nodes/Playback/Sampler/VLSamplerAudioUnit.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"
#include "framework/core/Sampler/VLSampleDescriptor.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// The sampler node: one sound layer of PCM samples, played by note commands or by MIDI sent to its unit.
// It instantiates its unit, pushes its forty settings to the kernel, offers them as properties and forwards
// loading, key maps and notes to the kernel's bridge functions; without a unit every command does nothing and
// every setter only stores its value. Control thread unless a method says otherwise.
class VLSampler : public VLPolyphonicNode, public VLComponent<VLSampler, VLSamplerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLSampler";
    using P = VLSamplerParameters;

    // The forty construction values, in the constructor's order (times in seconds, levels as fractions).
    struct Settings {
        double masterVolume = 1;
        double pitchBend = 0;
        double vibratoDepth = 0;
        double vibratoFrequency = 5;
        double voiceVibratoDepth = 0;
        double voiceVibratoFrequency = 5;
        double filterCutoff = 4;
        double filterStrength = 20;
        double filterResonance = 0;
        double attackDuration = 0;
        double holdDuration = 0;
        double decayDuration = 0;
        double sustainLevel = 1;
        double releaseHoldDuration = 0;
        double releaseDuration = 0;
        bool restartVoiceLFO = false;
        bool filterEnable = false;
        double filterAttackDuration = 0;
        double filterDecayDuration = 0;
        double filterSustainLevel = 1;
        double filterReleaseDuration = 0;
        double pitchAttackDuration = 0;
        double pitchDecayDuration = 0;
        double pitchSustainLevel = 0;
        double pitchReleaseDuration = 0;
        double pitchADSRSemitones = 0;
        double glideRate = 0;
        bool loopThruRelease = false;
        bool isMonophonic = false;
        bool isLegato = false;
        bool isOSC = false;
        double oscWidth = 0;
        bool isVintageFilterADSR = false;
        bool isJunoFilter = false;
        bool isGlideOn = true;
        double userCutoff = 22050;
        double keyATuning = 440;
        double numberOfVoices = 64;
        double keyTrackingFraction = 1;
        double filterEnvelopeVelocityScaling = 0;
    };

    // Instrument "VLss" of manufacturer "VeLr", flags 2, built once.
    static const AudioComponentDescription& ComponentDescription();

    // A sampler with these settings, its unit instantiated and every value pushed to the kernel.
    static std::shared_ptr<VLSampler> create(const Settings& settings);
    // A sampler with the default settings.
    static std::shared_ptr<VLSampler> create();

    const std::shared_ptr<VLSamplerAudioUnit>& internalAU() const noexcept { return internalAU_; }
    // The tree parameter of an address below 40, null without a unit or tree.
    std::shared_ptr<AUParameter> parameter(AUParameterAddress address) const;

    // Glide time of the ramped settings, seconds; every write reaches the unit and the kernel.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);

    double masterVolume() const noexcept { return values_[P::masterVolume]; }
    void setMasterVolume(double value) { setRamped(P::masterVolume, value); }
    double pitchBend() const noexcept { return values_[P::pitchBend]; }
    void setPitchBend(double value) { setRamped(P::pitchBend, value); }
    double vibratoDepth() const noexcept { return values_[P::vibratoDepth]; }
    void setVibratoDepth(double value) { setRamped(P::vibratoDepth, value); }
    double vibratoFrequency() const noexcept { return values_[P::vibratoFrequency]; }
    void setVibratoFrequency(double value) { setRamped(P::vibratoFrequency, value); }
    double voiceVibratoDepth() const noexcept { return values_[P::voiceVibratoDepth]; }
    void setVoiceVibratoDepth(double value) { setRamped(P::voiceVibratoDepth, value); }
    double voiceVibratoFrequency() const noexcept { return values_[P::voiceVibratoFrequency]; }
    void setVoiceVibratoFrequency(double value) { setRamped(P::voiceVibratoFrequency, value); }
    double filterCutoff() const noexcept { return values_[P::filterCutoff]; }
    void setFilterCutoff(double value) { setRamped(P::filterCutoff, value); }
    double filterStrength() const noexcept { return values_[P::filterStrength]; }
    void setFilterStrength(double value) { setRamped(P::filterStrength, value); }
    double filterResonance() const noexcept { return values_[P::filterResonance]; }
    void setFilterResonance(double value) { setRamped(P::filterResonance, value); }
    double glideRate() const noexcept { return values_[P::glideRate]; }
    void setGlideRate(double value) { setRamped(P::glideRate, value); }
    double attackDuration() const noexcept { return values_[P::attackDuration]; }
    void setAttackDuration(double value) { setDirect(P::attackDuration, value); }
    double holdDuration() const noexcept { return values_[P::holdDuration]; }
    void setHoldDuration(double value) { setDirect(P::holdDuration, value); }
    double decayDuration() const noexcept { return values_[P::decayDuration]; }
    void setDecayDuration(double value) { setDirect(P::decayDuration, value); }
    double sustainLevel() const noexcept { return values_[P::sustainLevel]; }
    void setSustainLevel(double value) { setDirect(P::sustainLevel, value); }
    double releaseHoldDuration() const noexcept { return values_[P::releaseHoldDuration]; }
    void setReleaseHoldDuration(double value) { setDirect(P::releaseHoldDuration, value); }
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
    double pitchAttackDuration() const noexcept { return values_[P::pitchAttackDuration]; }
    void setPitchAttackDuration(double value) { setDirect(P::pitchAttackDuration, value); }
    double pitchDecayDuration() const noexcept { return values_[P::pitchDecayDuration]; }
    void setPitchDecayDuration(double value) { setDirect(P::pitchDecayDuration, value); }
    double pitchSustainLevel() const noexcept { return values_[P::pitchSustainLevel]; }
    void setPitchSustainLevel(double value) { setDirect(P::pitchSustainLevel, value); }
    double pitchReleaseDuration() const noexcept { return values_[P::pitchReleaseDuration]; }
    void setPitchReleaseDuration(double value) { setDirect(P::pitchReleaseDuration, value); }
    double pitchADSRSemitones() const noexcept { return values_[P::pitchADSRSemitones]; }
    void setPitchADSRSemitones(double value) { setDirect(P::pitchADSRSemitones, value); }
    bool restartVoiceLFO() const noexcept { return values_[P::restartVoiceLFO] != 0.0; }
    void setRestartVoiceLFO(bool value) { setFlag(P::restartVoiceLFO, value); }
    bool filterEnable() const noexcept { return values_[P::filterEnable] != 0.0; }
    void setFilterEnable(bool value) { setFlag(P::filterEnable, value); }
    bool loopThruRelease() const noexcept { return values_[P::loopThruRelease] != 0.0; }
    void setLoopThruRelease(bool value) { setFlag(P::loopThruRelease, value); }
    bool isMonophonic() const noexcept { return values_[P::monophonic] != 0.0; }
    void setIsMonophonic(bool value) { setFlag(P::monophonic, value); }
    bool isLegato() const noexcept { return values_[P::legato] != 0.0; }
    void setIsLegato(bool value) { setFlag(P::legato, value); }
    bool isOSC() const noexcept { return values_[P::isOSC] != 0.0; }
    void setIsOSC(bool value) { setFlag(P::isOSC, value); }
    double oscWidth() const noexcept { return values_[P::oscWidth]; }
    void setOscWidth(double value) { setDirect(P::oscWidth, value); }
    bool isVintageFilterADSR() const noexcept { return values_[P::isVintageFilterADSR] != 0.0; }
    void setIsVintageFilterADSR(bool value) { setFlag(P::isVintageFilterADSR, value); }
    bool isJunoFilter() const noexcept { return values_[P::isJunoFilter] != 0.0; }
    void setIsJunoFilter(bool value) { setFlag(P::isJunoFilter, value); }
    bool isGlideOn() const noexcept { return values_[P::isGlideOn] != 0.0; }
    void setIsGlideOn(bool value) { setFlag(P::isGlideOn, value); }
    double userCutoff() const noexcept { return values_[P::userCutoff]; }
    void setUserCutoff(double value) { setDirect(P::userCutoff, value); }
    double keyATuning() const noexcept { return values_[P::keyATuning]; }
    void setKeyATuning(double value) { setDirect(P::keyATuning, value); }
    double numberOfVoices() const noexcept { return values_[P::numberOfVoices]; }
    void setNumberOfVoices(double value) { setDirect(P::numberOfVoices, value); }
    double keyTrackingFraction() const noexcept { return values_[P::keyTracking]; }
    void setKeyTrackingFraction(double value) { setDirect(P::keyTracking, value); }
    double filterEnvelopeVelocityScaling() const noexcept { return values_[P::filterEnvelopeVelocityScaling]; }
    void setFilterEnvelopeVelocityScaling(double value) { setDirect(P::filterEnvelopeVelocityScaling, value); }

    // Loads the whole file as one sample, planar; false (logged) when its data cannot be read or its frame
    // count does not fit 32 bits.
    bool loadVLAudioFile(const VLSampleDescriptor& descriptor, VLAudioFile& file);
    void stopAllVoices();
    void restartGlobalVibrato();
    void restartVoices();
    bool loadRawSampleData(const VLSampleDataDescriptor& descriptor);
    bool loadCompressedSampleFile(const VLSampleFileDescriptor& descriptor);
    void unloadAllSamples();
    // Loads go to a new set beside the samples in force until a key map is built; abandoning the load
    // keeps the samples in force as they were.
    void beginSampleLoad();
    void abandonSampleLoad();
    void setNoteFrequency(std::uint8_t noteNumber, double frequency);
    void buildSimpleKeyMap();
    void buildKeyMap();
    void setLoop(bool thruRelease);
    // Stops the note without release. Any thread.
    void silence(std::uint8_t noteNumber);
    // Any thread.
    void sustainPedal(bool pedalDown);

    // Notes 128 and above are ignored; the adjustment shifts this note in semitones. Any thread.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    using VLPolyphonicNode::play;
    // Releases the note (the sustain pedal may hold it). Any thread.
    void stop(std::uint8_t noteNumber) override;

    // Reads an SFZ file by its group and region lines (see VLSFZReader.hpp) into this sampler: stops the voices,
    // unloads, loads each region's sample, rebuilds the key map and restarts the voices on every path.
    VLSFZLoadResult loadSFZ(const std::filesystem::path& url);
    VLSFZLoadResult loadSFZ(const std::filesystem::path& path, const std::string& fileName);

private:
    VLSampler() = default;

    void setRamped(AUParameterAddress address, double value);
    void setDirect(AUParameterAddress address, double value);
    void setFlag(AUParameterAddress address, bool value);
    VLDSPBase* kernel() const noexcept { return internalAU_ ? internalAU_->dsp() : nullptr; }

    std::shared_ptr<VLSamplerAudioUnit> internalAU_;
    std::array<std::shared_ptr<AUParameter>, P::rampDuration> parameters_;
    std::atomic<double> rampDuration_{0.0};
    // The settings as last set: the MIDI queue sets some (pitch bend, vibrato) while other
    // threads read them back.
    std::array<std::atomic<double>, P::rampDuration> values_{};
};
