#pragma once

#include "framework/Common/Operations/VLParameter.hpp"

#include <string>

// A parameter that is computed by the program: an operation of one or two channels. Its
// operation fields and text making are shared by both kinds; the effect, filter and panning
// builders apply to either (a stereo operation is summed to mono first, except where a
// builder keeps both channels). Control thread.
class VLComputedParameter : public VLParameter {
public:
    // The operation's inputs, in the order their values are pushed.
    std::vector<std::shared_ptr<VLParameter>> inputs;
    // Slot of this operation in the program's value table; -1 when it has none.
    std::int64_t savedLocation = -1;
    // The inputs that are mono operations, in input order, repeats kept.
    std::vector<std::shared_ptr<VLOperation>> dependencies;
    // Literal program text; when not empty it replaces the generated inline text.
    std::string valueText;
    // Set-up text written on its own line before the operation's line.
    std::string setupSporth;
    // The word or words written after the inputs.
    std::string module;

    // Every mono operation below this one, children before parents, each text once.
    std::vector<std::shared_ptr<VLOperation>> recursiveDependencies();

    // The operation as one stretch of postfix text, ending in a blank.
    std::string inlineSporth();

    // The whole program text: the value table, one line per dependency, then this
    // operation. Numbers the dependencies (their `savedLocation`); locations left by an
    // earlier text count as unset. Ends in a blank and a line feed.
    std::string sporth();

    std::string description() override { return inlineSporth(); }

    // Effects and filters (mono results; the processed signal is `toMono()`).
    std::shared_ptr<VLOperation> lowPassFilter(VLArgument halfPowerPoint);
    std::shared_ptr<VLOperation> highPassFilter(VLArgument halfPowerPoint);
    std::shared_ptr<VLOperation> lowPassButterworthFilter(VLArgument cutoffFrequency);
    std::shared_ptr<VLComputedParameter> highPassButterworthFilter(VLArgument cutoffFrequency);
    std::shared_ptr<VLOperation> moogLadderFilter(VLArgument cutoffFrequency, VLArgument resonance);
    std::shared_ptr<VLOperation> korgLowPassFilter(VLArgument cutoffFrequency, VLArgument resonance,
                                                   VLArgument saturation);
    std::shared_ptr<VLOperation> threePoleLowPassFilter(VLArgument distortion, VLArgument cutoffFrequency,
                                                        VLArgument resonance);
    std::shared_ptr<VLOperation> resonantFilter(VLArgument frequency, VLArgument bandwidth);
    std::shared_ptr<VLOperation> modalResonanceFilter(VLArgument frequency, VLArgument qualityFactor);
    std::shared_ptr<VLOperation> stringResonator(VLArgument frequency, VLArgument feedback);
    std::shared_ptr<VLOperation> dcBlock();
    std::shared_ptr<VLOperation> autoWah(VLArgument wah, VLArgument amplitude);
    std::shared_ptr<VLOperation> pitchShift(VLArgument semitones);
    std::shared_ptr<VLOperation> distort(VLArgument pregain, VLArgument postgain, VLArgument positiveShapeParameter,
                                         VLArgument negativeShapeParameter);
    std::shared_ptr<VLOperation> clip(VLArgument limit);
    std::shared_ptr<VLOperation> bitCrush(VLArgument bitDepth, VLArgument sampleRate);
    // The argument is not written into the text.
    std::shared_ptr<VLOperation> trackedAmplitude(VLArgument unused);
    std::shared_ptr<VLOperation> delay(double time, VLArgument feedback);
    std::shared_ptr<VLOperation> variableDelay(VLArgument time, VLArgument feedback, double maximumDelayTime);
    std::shared_ptr<VLOperation> smoothDelay(VLArgument time, VLArgument feedback, std::int64_t samples,
                                             double maximumDelayTime);
    std::shared_ptr<VLOperation> reverberateWithChowning();
    std::shared_ptr<VLOperation> reverberateWithCombFilter(VLArgument reverbDuration, VLArgument loopDuration);
    std::shared_ptr<VLOperation> reverberateWithFlatFrequencyResponse(VLArgument reverbDuration, double loopDuration);

    // Panning and stereo reverb (stereo results).
    std::shared_ptr<VLStereoOperation> pan(VLArgument position);
    std::shared_ptr<VLStereoOperation> stereoPan(VLArgument position);
    std::shared_ptr<VLStereoOperation> reverberateWithCostello(VLArgument feedback, VLArgument cutoffFrequency);

protected:
    // Stores the fields and collects `dependencies`.
    void assign(std::string moduleText, std::string setup, const VLArguments& arguments);
    // The value-table line this kind writes for `count` dependencies ("" for none, mono).
    virtual std::string tableLine(std::size_t count) const;
};
