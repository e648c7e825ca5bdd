#pragma once

#include "framework/Common/Nodes/AUEffect.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Distortion/VLDistortionParameter.hpp"
#include "framework/Common/Nodes/VLUnitMixWrapper.hpp"

#include <array>

// A node over all sixteen parameters of the platform's distortion unit: a delay stage, a
// decimation stage, a polynomial stage, a ring modulator, a soft clipper and the final mix.
// Setters clamp, store and write (mixes and the polynomial terms in percent form); the
// initialiser writes its arguments unclamped, ids 0 to 15 in order. Start and stop act on
// `finalMix`. Control thread.
class VLDistortion : public VLUnitMixWrapper, public AUEffect<VLDistortion> {
public:
    static AudioComponentDescription ComponentDescription();

    explicit VLDistortion(const std::shared_ptr<VLNode>& input = nullptr, double delay = 0.1, double decay = 1.0,
                          double delayMix = 0.5, double decimation = 0.5, double rounding = 0.0,
                          double decimationMix = 0.5, double linearTerm = 0.5, double squaredTerm = 0.5,
                          double cubicTerm = 0.5, double polynomialMix = 0.5, double ringModFreq1 = 100.0,
                          double ringModFreq2 = 100.0, double ringModBalance = 0.5, double ringModMix = 0.0,
                          double softClipGain = -6.0, double finalMix = 0.5);

    double delay() const { return value(VLDistortionParameter::delay); }                 // 0.1 to 500 ms
    void setDelay(double v) { set(VLDistortionParameter::delay, v); }
    double decay() const { return value(VLDistortionParameter::decay); }                 // 0.1 to 50
    void setDecay(double v) { set(VLDistortionParameter::decay, v); }
    double delayMix() const { return value(VLDistortionParameter::delayMix); }           // 0 to 1
    void setDelayMix(double v) { set(VLDistortionParameter::delayMix, v); }
    double decimation() const { return value(VLDistortionParameter::decimation); }       // 0 to 1
    void setDecimation(double v) { set(VLDistortionParameter::decimation, v); }
    double rounding() const { return value(VLDistortionParameter::rounding); }           // 0 to 1
    void setRounding(double v) { set(VLDistortionParameter::rounding, v); }
    double decimationMix() const { return value(VLDistortionParameter::decimationMix); } // 0 to 1
    void setDecimationMix(double v) { set(VLDistortionParameter::decimationMix, v); }
    double linearTerm() const { return value(VLDistortionParameter::linearTerm); }       // 0 to 1
    void setLinearTerm(double v) { set(VLDistortionParameter::linearTerm, v); }
    double squaredTerm() const { return value(VLDistortionParameter::squaredTerm); }     // 0 to 1
    void setSquaredTerm(double v) { set(VLDistortionParameter::squaredTerm, v); }
    double cubicTerm() const { return value(VLDistortionParameter::cubicTerm); }         // 0 to 1
    void setCubicTerm(double v) { set(VLDistortionParameter::cubicTerm, v); }
    double polynomialMix() const { return value(VLDistortionParameter::polynomialMix); } // 0 to 1
    void setPolynomialMix(double v) { set(VLDistortionParameter::polynomialMix, v); }
    double ringModFreq1() const { return value(VLDistortionParameter::ringModFreq1); }   // 0.5 to 8000 Hz
    void setRingModFreq1(double v) { set(VLDistortionParameter::ringModFreq1, v); }
    double ringModFreq2() const { return value(VLDistortionParameter::ringModFreq2); }   // 0.5 to 8000 Hz
    void setRingModFreq2(double v) { set(VLDistortionParameter::ringModFreq2, v); }
    double ringModBalance() const { return value(VLDistortionParameter::ringModBalance); } // 0 to 1
    void setRingModBalance(double v) { set(VLDistortionParameter::ringModBalance, v); }
    double ringModMix() const { return value(VLDistortionParameter::ringModMix); }       // 0 to 1
    void setRingModMix(double v) { set(VLDistortionParameter::ringModMix, v); }
    double softClipGain() const { return value(VLDistortionParameter::softClipGain); }   // -80 to 20 dB
    void setSoftClipGain(double v) { set(VLDistortionParameter::softClipGain, v); }
    double finalMix() const { return unitMix(); } // 0 to 1
    void setFinalMix(double v) { setUnitMix(v); }

    // Sets delay, decay, delayMix, the three terms, polynomialMix, softClipGain and finalMix
    // through their setters; the rest stays.
    void presetInfiniteDistortionWall();
    // Logs the values `presetInfiniteDistortionWall` sets as the text of a new preset method.
    void printCurrentValuesAsPreset() const;

private:
    double value(VLDistortionParameter id) const {
        return id == VLDistortionParameter::finalMix ? unitMix() : values_[+id];
    }
    void set(VLDistortionParameter id, double value);

    std::array<double, 15> values_{}; // ids 0 to 14; the final mix is the frame's
};
