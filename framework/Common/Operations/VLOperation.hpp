#pragma once

#include "framework/Common/Operations/VLComputedParameter.hpp"

#include <memory>
#include <string>
#include <vector>

// One mono node of an operation graph: its inputs push their values, then its `module`
// consumes them. Made by the builders and operators; immutable apart from `savedLocation`.
// Control thread.
class VLOperation final : public VLComputedParameter {
public:
    // An operation of `module` over `inputs`, with set-up text `setup`.
    static std::shared_ptr<VLOperation> create(std::string module, std::string setup, const VLArguments& inputs);
    // An operation whose text is `value`'s text and a blank.
    static std::shared_ptr<VLOperation> fromDouble(double value);
    // An operation whose text is `text`, unchanged.
    static std::shared_ptr<VLOperation> fromText(std::string text);

    // The shared fixed operations: the effect's input samples (registers 14 and 15), the
    // trigger (register 0) and the fourteen parameters (registers 0 to 13). Settable.
    static std::shared_ptr<VLOperation> leftInput();
    static std::shared_ptr<VLOperation> rightInput();
    static std::shared_ptr<VLOperation> trigger();
    static std::vector<std::shared_ptr<VLOperation>> parameters();
    static void setLeftInput(std::shared_ptr<VLOperation> operation);
    static void setRightInput(std::shared_ptr<VLOperation> operation);
    static void setTrigger(std::shared_ptr<VLOperation> operation);
    static void setParameters(std::vector<std::shared_ptr<VLOperation>> operations);

    std::shared_ptr<VLOperation> toMono() override;

    // The inline text twice. It also carries the set-up texts of this operation and of
    // the operations below it, so that the tables its text reads are defined.
    std::shared_ptr<VLStereoOperation> toStereo() override;

    // Unary functions.
    std::shared_ptr<VLOperation> abs();
    std::shared_ptr<VLOperation> floor();
    std::shared_ptr<VLOperation> fract();
    std::shared_ptr<VLOperation> log();
    std::shared_ptr<VLOperation> log10();
    std::shared_ptr<VLOperation> round();
    std::shared_ptr<VLOperation> midiNoteToFrequency();

    // This value, also written to parameter register `parameterIndex`.
    std::shared_ptr<VLOperation> save(std::int64_t parameterIndex);

    // Arithmetic as methods (`offsetBy` is `plus`, `scaledBy` is `times`).
    std::shared_ptr<VLOperation> plus(VLArgument b);
    std::shared_ptr<VLOperation> offsetBy(VLArgument b);
    std::shared_ptr<VLOperation> minus(VLArgument b);
    std::shared_ptr<VLOperation> times(VLArgument b);
    std::shared_ptr<VLOperation> scaledBy(VLArgument b);
    std::shared_ptr<VLOperation> dividedBy(VLArgument b);

    // Sources.
    static std::shared_ptr<VLOperation> sineWave(VLArgument frequency, VLArgument amplitude);
    static std::shared_ptr<VLOperation> squareWave(VLArgument frequency, VLArgument amplitude, VLArgument pulseWidth);
    static std::shared_ptr<VLOperation> sawtoothWave(VLArgument frequency, VLArgument amplitude);
    static std::shared_ptr<VLOperation> triangleWave(VLArgument frequency, VLArgument amplitude);
    static std::shared_ptr<VLOperation> square(VLArgument frequency, VLArgument amplitude, VLArgument phase);
    static std::shared_ptr<VLOperation> sawtooth(VLArgument frequency, VLArgument amplitude, VLArgument phase);
    static std::shared_ptr<VLOperation> reverseSawtooth(VLArgument frequency, VLArgument amplitude, VLArgument phase);
    static std::shared_ptr<VLOperation> triangle(VLArgument frequency, VLArgument amplitude, VLArgument phase);
    static std::shared_ptr<VLOperation> morphingOscillator(VLArgument frequency, VLArgument amplitude,
                                                           VLArgument index);
    static std::shared_ptr<VLOperation> fmOscillator(VLArgument baseFrequency, VLArgument carrierMultiplier,
                                                     VLArgument modulatingMultiplier, VLArgument modulationIndex,
                                                     VLArgument amplitude);
    static std::shared_ptr<VLOperation> phasor(VLArgument frequency, double phase);
    static std::shared_ptr<VLOperation> pluckedString(std::shared_ptr<VLOperation> trigger, VLArgument frequency,
                                                      VLArgument amplitude, double lowestFrequency);
    static std::shared_ptr<VLOperation> vocalTract(VLArgument frequency, VLArgument tonguePosition,
                                                   VLArgument tongueDiameter, VLArgument tenseness,
                                                   VLArgument nasality);
    static std::shared_ptr<VLOperation> whiteNoise(VLArgument amplitude);
    static std::shared_ptr<VLOperation> pinkNoise(VLArgument amplitude);
    static std::shared_ptr<VLOperation> brownianNoise(VLArgument amplitude);
    static std::shared_ptr<VLOperation> jitter(VLArgument amplitude, VLArgument minimumFrequency,
                                               VLArgument maximumFrequency);
    static std::shared_ptr<VLOperation> randomNumberPulse(VLArgument minimum, VLArgument maximum,
                                                          VLArgument updateFrequency);
    static std::shared_ptr<VLOperation> randomVertexPulse(VLArgument minimum, VLArgument maximum,
                                                          VLArgument updateFrequency);
    static std::shared_ptr<VLOperation> metronome(VLArgument frequency);
    static std::shared_ptr<VLOperation> periodicTrigger(VLArgument period);
    static std::shared_ptr<VLOperation> lineSegment(std::shared_ptr<VLOperation> trigger, VLArgument start,
                                                    VLArgument end, VLArgument duration);
    static std::shared_ptr<VLOperation> exponentialSegment(std::shared_ptr<VLOperation> trigger, VLArgument start,
                                                           VLArgument end, VLArgument duration);

    // Envelopes and controls of this operation.
    std::shared_ptr<VLOperation> triggeredWithEnvelope(std::shared_ptr<VLOperation> trigger, VLArgument attack,
                                                       VLArgument hold, VLArgument release);
    std::shared_ptr<VLOperation> gatedADSREnvelope(VLArgument gate, VLArgument attack, VLArgument decay,
                                                   VLArgument sustain, VLArgument release);
    std::shared_ptr<VLOperation> portamento(VLArgument halfDuration);
    std::shared_ptr<VLOperation> count(VLArgument maximum, bool looping);
    std::shared_ptr<VLOperation> increment(VLArgument on, VLArgument by, VLArgument minimum, VLArgument maximum);
    std::shared_ptr<VLOperation> scale(VLArgument minimum, VLArgument maximum);

private:
    std::shared_ptr<VLOperation> unary(const char* word);
};

// Free forms of the unary functions.
std::shared_ptr<VLOperation> abs(const std::shared_ptr<VLOperation>& operation);
std::shared_ptr<VLOperation> floor(const std::shared_ptr<VLOperation>& operation);
std::shared_ptr<VLOperation> fract(const std::shared_ptr<VLOperation>& operation);
std::shared_ptr<VLOperation> log(const std::shared_ptr<VLOperation>& operation);
std::shared_ptr<VLOperation> log10(const std::shared_ptr<VLOperation>& operation);
std::shared_ptr<VLOperation> round(const std::shared_ptr<VLOperation>& operation);
