#pragma once

#include "framework/core/VLStereoModuleDSP.hpp"
#include "platform/soundpipe/sp_zitarev.hpp"

// The Zita reverb's parameters, each limited by the kernel to its range; address 10 is the ramp
// duration in seconds (not in the tree).
//   predelay             0 to 200 ms, 60        crossoverFrequency   10 to 1000 Hz, 200
//   lowReleaseTime       0 to 10 s, 3           midReleaseTime       0 to 10 s, 2
//   dampingFrequency     10 to 22050 Hz, 6000   equalizerFrequency1  10 to 1000 Hz, 315
//   equalizerLevel1      -100 to 10 dB, 0       equalizerFrequency2  10 to 22050 Hz, 1500
//   equalizerLevel2      -100 to 10 dB, 0       dryWetMix            0 all dry to 1 all wet, 1
struct VLZitaReverbParameters {
    enum Address : AUParameterAddress {
        predelay = 0,
        crossoverFrequency = 1,
        lowReleaseTime = 2,
        midReleaseTime = 3,
        dampingFrequency = 4,
        equalizerFrequency1 = 5,
        equalizerLevel1 = 6,
        equalizerFrequency2 = 7,
        equalizerLevel2 = 8,
        dryWetMix = 9,
        rampDuration = 10,
    };
    using Unit = AudioUnitParameterUnit;
    static constexpr VLNodeParameter table[] = {
        clampedRow({"predelay", "Delay in ms before reverberation begins.", predelay, 0.0f, 200.0f, Unit::Generic,
                    60.0f}),
        clampedRow({"crossoverFrequency", "Crossover frequency separating low and middle frequencies (Hz).",
                    crossoverFrequency, 10.0f, 1000.0f, Unit::Hertz, 200.0f}),
        clampedRow({"lowReleaseTime", "Time (in seconds) to decay 60db in low-frequency band.", lowReleaseTime, 0.0f,
                    10.0f, Unit::Seconds, 3.0f}),
        clampedRow({"midReleaseTime", "Time (in seconds) to decay 60db in mid-frequency band.", midReleaseTime, 0.0f,
                    10.0f, Unit::Seconds, 2.0f}),
        clampedRow({"dampingFrequency", "Frequency (Hz) at which the high-frequency T60 is half the middle-band's T60.",
                    dampingFrequency, 10.0f, 22050.0f, Unit::Hertz, 6000.0f}),
        clampedRow({"equalizerFrequency1",
                    "Center frequency of second-order Regalia Mitra peaking equalizer section 1.",
                    equalizerFrequency1, 10.0f, 1000.0f, Unit::Hertz, 315.0f}),
        clampedRow({"equalizerLevel1", "Peak level in dB of second-order Regalia-Mitra peaking equalizer section 1",
                    equalizerLevel1, -100.0f, 10.0f, Unit::Generic, 0.0f}),
        clampedRow({"equalizerFrequency2",
                    "Center frequency of second-order Regalia Mitra peaking equalizer section 2.",
                    equalizerFrequency2, 10.0f, 22050.0f, Unit::Hertz, 1500.0f}),
        clampedRow({"equalizerLevel2", "Peak level in dB of second-order Regalia-Mitra peaking equalizer section 2",
                    equalizerLevel2, -100.0f, 10.0f, Unit::Generic, 0.0f}),
        clampedRow({"dryWetMix", "0 = all dry, 1 = all wet", dryWetMix, 0.0f, 1.0f, Unit::Generic, 1.0f}),
    };
};

// The Zita reverb's kernel: the stereo reverberator module over channels 0 and 1 under the effect
// frame's stereo rule, the ten values fed unchanged; the module's output level keeps its 0 dB.
class VLZitaReverbDSP final : public VLStereoModuleDSP<VLZitaReverbDSP, VLZitaReverbParameters, sp_zitarev,
                                                       sp_zitarev_create, sp_zitarev_destroy, sp_zitarev_init> {
public:
    // Render thread.
    void load(sp_zitarev& z) const noexcept {
        z.in_delay = value(predelay);
        z.lf_x = value(crossoverFrequency);
        z.rt60_low = value(lowReleaseTime);
        z.rt60_mid = value(midReleaseTime);
        z.hf_damping = value(dampingFrequency);
        z.eq1_freq = value(equalizerFrequency1);
        z.eq1_level = value(equalizerLevel1);
        z.eq2_freq = value(equalizerFrequency2);
        z.eq2_level = value(equalizerLevel2);
        z.mix = value(dryWetMix);
    }
    static void frame(sp_zitarev& z, float inLeft, float inRight, float& outLeft, float& outRight) noexcept {
        platform::soundpipe::zitarevFrame(z, inLeft, inRight, outLeft, outRight);
    }
};

// A new Zita reverb kernel, initialised for `channelCount` channels at `sampleRate`. Control thread.
VLDSPBase* createZitaReverbDSP(int channelCount, double sampleRate);
