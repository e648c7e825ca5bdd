#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolinAudioUnit.hpp"
#include "framework/Common/Nodes/VLNode.hpp"

#include <cstdint>
#include <memory>

// The mandolin node: four courses, fretted by note number and plucked on their own, with one
// detune and one body size for all. It is never started or stopped by its own operations.
// A course outside 0 to 3 is refused by the unit with a logged error. Control thread.
class VLMandolin : public VLNode, public VLComponent<VLMandolin, VLMandolinAudioUnit> {
public:
    static constexpr const char* kClassName = "VLMandolin";

    // Generator "mand" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A mandolin of this detune and body size, its unit attached to the shared engine.
    static std::shared_ptr<VLMandolin> create(double detune = 1.0, double bodySize = 1.0);

    const std::shared_ptr<VLMandolinAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<AUParameter>& detuneParameter() const noexcept { return detuneParameter_; }
    const std::shared_ptr<AUParameter>& bodySizeParameter() const noexcept { return bodySizeParameter_; }

    // A changed value goes to the unit's setter before it is set up and through the tree
    // parameter (gliding) after; the value is kept in every case.
    double detune() const noexcept { return detune_; }
    void setDetune(double detune);
    double bodySize() const noexcept { return bodySize_; }
    void setBodySize(double bodySize);
    // Sent to the unit every time.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);

    // Tunes `course` to 440 x 2^((noteNumber - 69) / 12) Hz.
    void fret(std::uint8_t noteNumber, int course);
    void pluck(int course, double position, std::uint8_t velocity);
    // Plucks courses 0 to 3 in order.
    void strum(double position, std::uint8_t velocity);
    // Frets the four notes on courses 0 to 3 in order.
    void prepareChord(std::uint8_t course0, std::uint8_t course1, std::uint8_t course2, std::uint8_t course3);

    void presetLargeResonantMandolin() { preset(0.503, 2.865); }
    void presetOctaveUpMandolin() { preset(1.996, 1.0); }
    void presetElectricGuitarMandolin() { preset(0.996, 1.954); }
    void presetSmallBodiedDistortedMandolin() { preset(1.508, 0.375); }
    void presetAcidMandolin() { preset(1.876, 2.948); }
    // Logs the two values as the source of a preset method.
    void printCurrentValuesAsPreset() const;

private:
    VLMandolin() = default;
    void preset(double detune, double bodySize) {
        setDetune(detune);
        setBodySize(bodySize);
    }

    std::shared_ptr<VLMandolinAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> detuneParameter_;
    std::shared_ptr<AUParameter> bodySizeParameter_;
    double rampDuration_ = 0.0;
    double detune_ = 1.0;
    double bodySize_ = 1.0;
};
