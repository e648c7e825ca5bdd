/*
 * Offers the reverb's ten settings as typed properties, each a thin wrapper that passes a table
 * address to the base class. `create` builds a node; afterwards a value is read and changed
 * through its accessor pair, or reached as an `AUParameter`. The kernel loads the same ten
 * addresses into the reverberator module, so an address has to mean the same in the table, here
 * and in the kernel. Addresses are written `Row::predelay` because the bare name is the accessor
 * in this class.
 */
#pragma once

#include "framework/Common/Nodes/Effects/Reverb/ZitaReverb/VLZitaReverbAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The Zita reverb node: a stereo feedback-delay-network reverb with a pre-delay, decay times for
// a low and a middle band split at a crossover, high-frequency damping, two peaking equaliser
// sections and a dry/wet mix; `stop()` and `bypass()` pass the input through. Changes glide
// over `rampDuration`. Control thread.
class VLZitaReverb : public VLEffectNode<VLZitaReverb, VLZitaReverbAudioUnit> {
    using Row = VLZitaReverbParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:predelay:crossoverFrequency:lowReleaseTime:midReleaseTime:dampingFrequency:equalizerFrequency1:equalizerLevel1:equalizerFrequency2:equalizerLevel2:dryWetMix:)";
    static constexpr const char* kClassName = "VLZitaReverb";

    // Effect "zita" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // Computed at compile time from the address, since these constants are the default arguments
    // of `create`. The table gives 60 ms here and 200 Hz for the crossover.
    static constexpr double defaultPredelay = defaultValue(Row::predelay);
    static constexpr double defaultCrossoverFrequency = defaultValue(Row::crossoverFrequency);
    static constexpr double defaultLowReleaseTime = defaultValue(Row::lowReleaseTime);
    static constexpr double defaultMidReleaseTime = defaultValue(Row::midReleaseTime);
    // Damping is relative to the middle band: the table describes this as the frequency where the
    // decay time is half the middle band's, so the defaults of 6000 Hz and 2 s mean 1 s at 6000
    // Hz.
    static constexpr double defaultDampingFrequency = defaultValue(Row::dampingFrequency);
    static constexpr double defaultEqualizerFrequency1 = defaultValue(Row::equalizerFrequency1);
    static constexpr double defaultEqualizerLevel1 = defaultValue(Row::equalizerLevel1);
    static constexpr double defaultEqualizerFrequency2 = defaultValue(Row::equalizerFrequency2);
    static constexpr double defaultEqualizerLevel2 = defaultValue(Row::equalizerLevel2);
    // The table's default is 1, all wet, so a running reverb lets no dry signal through until the
    // mix is lowered.
    static constexpr double defaultDryWetMix = defaultValue(Row::dryWetMix);
    static constexpr ClosedRange<double> predelayRange = range(Row::predelay);
    static constexpr ClosedRange<double> crossoverFrequencyRange = range(Row::crossoverFrequency);
    static constexpr ClosedRange<double> lowReleaseTimeRange = range(Row::lowReleaseTime);
    static constexpr ClosedRange<double> midReleaseTimeRange = range(Row::midReleaseTime);
    // The table's upper limit is a fixed 22050 Hz and does not follow the sample rate;
    // equalizerFrequency2 has the same one.
    static constexpr ClosedRange<double> dampingFrequencyRange = range(Row::dampingFrequency);
    // The first section ends at 1000 Hz and the second at 22050 Hz, so a peak at 3000 Hz needs the
    // second; the kernel would hold the first at 1000 Hz.
    static constexpr ClosedRange<double> equalizerFrequency1Range = range(Row::equalizerFrequency1);
    // Lopsided in the table: at most 10 dB of boost, about 3.2 times the amplitude, but up to 100
    // dB of cut. The default of 0 dB leaves the section flat.
    static constexpr ClosedRange<double> equalizerLevel1Range = range(Row::equalizerLevel1);
    static constexpr ClosedRange<double> equalizerFrequency2Range = range(Row::equalizerFrequency2);
    static constexpr ClosedRange<double> equalizerLevel2Range = range(Row::equalizerLevel2);
    static constexpr ClosedRange<double> dryWetMixRange = range(Row::dryWetMix);

    // A reverb fed by `input` when given, holding the values given.
    static std::shared_ptr<VLZitaReverb> create(
        const std::shared_ptr<VLOutput>& input = nullptr,
        double predelay = defaultPredelay,
        double crossoverFrequency = defaultCrossoverFrequency,
        double lowReleaseTime = defaultLowReleaseTime,
        double midReleaseTime = defaultMidReleaseTime,
        double dampingFrequency = defaultDampingFrequency,
        double equalizerFrequency1 = defaultEqualizerFrequency1,
        double equalizerLevel1 = defaultEqualizerLevel1,
        double equalizerFrequency2 = defaultEqualizerFrequency2,
        double equalizerLevel2 = defaultEqualizerLevel2,
        double dryWetMix = defaultDryWetMix);

    // Returned by reference to the shared pointer; copy it to hold the parameter beyond the node's
    // life. The ramp duration, address 10, has no tree entry and so no accessor in this group.
    const std::shared_ptr<AUParameter>& predelayParameter() const noexcept { return parameter(Row::predelay); }
    const std::shared_ptr<AUParameter>& crossoverFrequencyParameter() const noexcept { return parameter(Row::crossoverFrequency); }
    const std::shared_ptr<AUParameter>& lowReleaseTimeParameter() const noexcept { return parameter(Row::lowReleaseTime); }
    const std::shared_ptr<AUParameter>& midReleaseTimeParameter() const noexcept { return parameter(Row::midReleaseTime); }
    const std::shared_ptr<AUParameter>& dampingFrequencyParameter() const noexcept { return parameter(Row::dampingFrequency); }
    const std::shared_ptr<AUParameter>& equalizerFrequency1Parameter() const noexcept { return parameter(Row::equalizerFrequency1); }
    const std::shared_ptr<AUParameter>& equalizerLevel1Parameter() const noexcept { return parameter(Row::equalizerLevel1); }
    const std::shared_ptr<AUParameter>& equalizerFrequency2Parameter() const noexcept { return parameter(Row::equalizerFrequency2); }
    const std::shared_ptr<AUParameter>& equalizerLevel2Parameter() const noexcept { return parameter(Row::equalizerLevel2); }
    const std::shared_ptr<AUParameter>& dryWetMixParameter() const noexcept { return parameter(Row::dryWetMix); }

    // Milliseconds before the reverberation begins.
    double predelay() const noexcept { return value(Row::predelay); }
    // The kernel limits what the module receives: 250 ms is fed as 200.
    void setPredelay(double v) { setValue(Row::predelay, v); }
    // Hertz.
    double crossoverFrequency() const noexcept { return value(Row::crossoverFrequency); }
    void setCrossoverFrequency(double v) { setValue(Row::crossoverFrequency, v); }
    // Seconds.
    double lowReleaseTime() const noexcept { return value(Row::lowReleaseTime); }
    void setLowReleaseTime(double v) { setValue(Row::lowReleaseTime, v); }
    // Seconds.
    double midReleaseTime() const noexcept { return value(Row::midReleaseTime); }
    void setMidReleaseTime(double v) { setValue(Row::midReleaseTime, v); }
    // Hertz.
    double dampingFrequency() const noexcept { return value(Row::dampingFrequency); }
    // Raising midReleaseTime also lengthens the decay at this frequency, as the two are tied by a
    // ratio.
    void setDampingFrequency(double v) { setValue(Row::dampingFrequency, v); }
    // Hertz.
    double equalizerFrequency1() const noexcept { return value(Row::equalizerFrequency1); }
    void setEqualizerFrequency1(double v) { setValue(Row::equalizerFrequency1, v); }
    // Decibels.
    double equalizerLevel1() const noexcept { return value(Row::equalizerLevel1); }
    void setEqualizerLevel1(double v) { setValue(Row::equalizerLevel1, v); }
    // Hertz.
    double equalizerFrequency2() const noexcept { return value(Row::equalizerFrequency2); }
    void setEqualizerFrequency2(double v) { setValue(Row::equalizerFrequency2, v); }
    // Decibels.
    double equalizerLevel2() const noexcept { return value(Row::equalizerLevel2); }
    void setEqualizerLevel2(double v) { setValue(Row::equalizerLevel2, v); }
    // 0 all dry, 1 all wet.
    double dryWetMix() const noexcept { return value(Row::dryWetMix); }
    void setDryWetMix(double v) { setValue(Row::dryWetMix, v); }

private:
    // Gives the base template access to this class's private members. Inherited constructors keep
    // the access they have in the base, whatever section the using-declaration stands in.
    friend class VLEffectNode<VLZitaReverb, VLZitaReverbAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
