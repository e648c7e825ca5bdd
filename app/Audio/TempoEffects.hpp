#pragma once

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelay.hpp"
#include "framework/Common/Nodes/Effects/Distortion/Decimator/VLDecimator.hpp"
#include "framework/Common/Nodes/Effects/Distortion/TanhDistortion/VLTanhDistortion.hpp"
#include "framework/Common/Nodes/Effects/Modulation/AutoPanner/VLAutoPanner.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Chorus/VLChorus.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaser.hpp"
#include "framework/Common/Nodes/Effects/Modulation/Tremolo/VLTremolo.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"

#include <memory>
#include <utility>

// The instrument's own effects: each is a framework effect that also remembers the normalized
// position (0 to 1) of the control that last drove its main value. The framework effect is
// built by its own factory and held here; this node presents the effect's input and output as
// its own, so it connects like the effect, and `->` reaches the effect's members. Control thread.
template <class Effect>
class KnobEffect : public VLNode, public VLInput {
public:
    explicit KnobEffect(std::shared_ptr<Effect> effect) : VLNode(effect->avAudioNode(), false), effect_(std::move(effect)) {}

    std::shared_ptr<AVAudioNode> outputNode() const override { return effect_->outputNode(); }
    std::shared_ptr<AVAudioNode> inputNode() const override { return effect_->inputNode(); }
    std::shared_ptr<AVAudioNode> avAudioUnitOrNode() const override { return effect_->avAudioUnitOrNode(); }

    const std::shared_ptr<Effect>& effect() const noexcept { return effect_; }
    Effect* operator->() const noexcept { return effect_.get(); }

    float knobPosition = 0;

private:
    std::shared_ptr<Effect> effect_;
};

// The stereo delay of the delay stage.
class TempoDelay : public KnobEffect<VLStereoDelay> {
public:
    TempoDelay(const std::shared_ptr<VLOutput>& input, double maximumDelayTime, double time, double feedback,
               double dryWetMix, bool pingPong)
        : KnobEffect(VLStereoDelay::create(input, maximumDelayTime, time, feedback, dryWetMix, pingPong)) {}
};

// The auto-panner, modulated by its table.
class TempoAutoPanner : public KnobEffect<VLAutoPanner> {
public:
    TempoAutoPanner(const std::shared_ptr<VLOutput>& input, double frequency, double depth,
                    const std::shared_ptr<VLTable>& waveform)
        : KnobEffect(VLAutoPanner::create(input, frequency, depth, waveform)) {}
};

// The tremolo, modulated by its table.
class TempoTremolo : public KnobEffect<VLTremolo> {
public:
    TempoTremolo(const std::shared_ptr<VLOutput>& input, double frequency, double depth,
                 const std::shared_ptr<VLTable>& waveform)
        : KnobEffect(VLTremolo::create(input, frequency, depth, waveform)) {}
};

// The phaser.
class TempoPhaser : public KnobEffect<VLPhaser> {
public:
    TempoPhaser(const std::shared_ptr<VLOutput>& input, double notchMinimumFrequency, double notchMaximumFrequency,
                double notchWidth, double notchFrequency, double vibratoMode, double depth, double feedback,
                double inverted, double lfoBPM)
        : KnobEffect(VLPhaser::create(input, notchMinimumFrequency, notchMaximumFrequency, notchWidth, notchFrequency,
                                      vibratoMode, depth, feedback, inverted, lfoBPM)) {}
};

// The bit crusher, over the platform's distortion unit.
class BitCrusher : public KnobEffect<VLDecimator> {
public:
    BitCrusher(const std::shared_ptr<VLNode>& input, double decimation, double rounding, double mix)
        : KnobEffect(std::make_shared<VLDecimator>(input, decimation, rounding, mix)) {}
};

// The hyperbolic-tangent distortion of the distortion stage.
class DistortionAmp : public KnobEffect<VLTanhDistortion> {
public:
    DistortionAmp(const std::shared_ptr<VLOutput>& input, double pregain, double postgain,
                  double positiveShapeParameter, double negativeShapeParameter)
        : KnobEffect(VLTanhDistortion::create(input, pregain, postgain, positiveShapeParameter,
                                              negativeShapeParameter)) {}

    bool isOn = false;
    float mixKnobPosition = 0;
};

// A chorus with a remembered control position; the instrument builds none.
class TempoChorus : public KnobEffect<VLChorus> {
public:
    TempoChorus(const std::shared_ptr<VLOutput>& input, double frequency, double depth, double feedback,
                double dryWetMix)
        : KnobEffect(VLChorus::create(input, frequency, depth, feedback, dryWetMix)) {}
};
