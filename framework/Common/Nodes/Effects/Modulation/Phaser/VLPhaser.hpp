/*
 * Presents the phaser's nine parameters as properties over a single table. Defaults and ranges are
 * read from VLPhaserParameters at compile time, while getters, setters and parameter accessors
 * reach a row by its address, so this class declares no value fields of its own. A new parameter
 * therefore needs its row and address first, then its members here, its place in create() and its
 * line in the kernel's load.
 */
#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserAudioUnit.hpp"
#include "framework/core/VLEffectNode.hpp"

#include <memory>

// The phaser node: notches swept through a stereo signal by a sine oscillator, processing
// from construction on; `stop()` and `bypass()` pass the input through. Changes glide over
// `rampDuration`. Control thread.
class VLPhaser : public VLEffectNode<VLPhaser, VLPhaserAudioUnit> {
    using Row = VLPhaserParameters;

public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:notchMinimumFrequency:notchMaximumFrequency:notchWidth:notchFrequency:vibratoMode:depth:feedback:inverted:lfoBPM:)";
    static constexpr const char* kClassName = "VLPhaser";

    // Effect "phas" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // Read from the table, so the default arguments of create() cannot drift from the defaults the
    // rows publish.
    static constexpr double defaultNotchMinimumFrequency = defaultValue(Row::notchMinimumFrequency);
    static constexpr double defaultNotchMaximumFrequency = defaultValue(Row::notchMaximumFrequency);
    static constexpr double defaultNotchWidth = defaultValue(Row::notchWidth);
    static constexpr double defaultNotchFrequency = defaultValue(Row::notchFrequency);
    // The table gives 1, so a phaser built without arguments plays the swept signal alone.
    static constexpr double defaultVibratoMode = defaultValue(Row::vibratoMode);
    static constexpr double defaultDepth = defaultValue(Row::depth);
    static constexpr double defaultFeedback = defaultValue(Row::feedback);
    static constexpr double defaultInverted = defaultValue(Row::inverted);
    static constexpr double defaultLfoBPM = defaultValue(Row::lfoBPM);
    // These ranges come from the rows' limits; the limiting itself is done by the kernel.
    static constexpr ClosedRange<double> notchMinimumFrequencyRange = range(Row::notchMinimumFrequency);
    // Reaches 10000 Hz where the minimum stops at 5000 Hz; both ranges start at 20 Hz.
    static constexpr ClosedRange<double> notchMaximumFrequencyRange = range(Row::notchMaximumFrequency);
    static constexpr ClosedRange<double> notchWidthRange = range(Row::notchWidth);
    // Starts at 1.1, so neighbouring notches never fall together at a ratio of 1.
    static constexpr ClosedRange<double> notchFrequencyRange = range(Row::notchFrequency);
    // A continuous range from 0 to 1, although only its two ends have a described meaning.
    static constexpr ClosedRange<double> vibratoModeRange = range(Row::vibratoMode);
    static constexpr ClosedRange<double> depthRange = range(Row::depth);
    static constexpr ClosedRange<double> feedbackRange = range(Row::feedback);
    static constexpr ClosedRange<double> invertedRange = range(Row::inverted);
    static constexpr ClosedRange<double> lfoBPMRange = range(Row::lfoBPM);

    // A phaser fed by `input` when given, holding the values given.
    static std::shared_ptr<VLPhaser> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                            double notchMinimumFrequency = defaultNotchMinimumFrequency,
                                            double notchMaximumFrequency = defaultNotchMaximumFrequency,
                                            double notchWidth = defaultNotchWidth,
                                            double notchFrequency = defaultNotchFrequency,
                                            double vibratoMode = defaultVibratoMode, double depth = defaultDepth,
                                            double feedback = defaultFeedback, double inverted = defaultInverted,
                                            double lfoBPM = defaultLfoBPM);

    // The accessors return a reference to a shared pointer; copy the pointer to keep the parameter
    // beyond the node's life.
    const std::shared_ptr<AUParameter>& notchMinimumFrequencyParameter() const noexcept {
        return parameter(Row::notchMinimumFrequency);
    }
    const std::shared_ptr<AUParameter>& notchMaximumFrequencyParameter() const noexcept {
        return parameter(Row::notchMaximumFrequency);
    }
    const std::shared_ptr<AUParameter>& notchWidthParameter() const noexcept { return parameter(Row::notchWidth); }
    const std::shared_ptr<AUParameter>& notchFrequencyParameter() const noexcept {
        return parameter(Row::notchFrequency);
    }
    const std::shared_ptr<AUParameter>& vibratoModeParameter() const noexcept { return parameter(Row::vibratoMode); }
    const std::shared_ptr<AUParameter>& depthParameter() const noexcept { return parameter(Row::depth); }
    const std::shared_ptr<AUParameter>& feedbackParameter() const noexcept { return parameter(Row::feedback); }
    const std::shared_ptr<AUParameter>& invertedParameter() const noexcept { return parameter(Row::inverted); }
    const std::shared_ptr<AUParameter>& lfoBPMParameter() const noexcept { return parameter(Row::lfoBPM); }

    // Hertz: the range the first notch sweeps.
    double notchMinimumFrequency() const noexcept { return value(Row::notchMinimumFrequency); }
    // Independent of the maximum: no comparison of the two is made here, so keeping them in order
    // is up to the caller.
    void setNotchMinimumFrequency(double v) { setValue(Row::notchMinimumFrequency, v); }
    double notchMaximumFrequency() const noexcept { return value(Row::notchMaximumFrequency); }
    // The defaults of 100 and 800 Hz let the first notch sweep three octaves.
    void setNotchMaximumFrequency(double v) { setValue(Row::notchMaximumFrequency, v); }
    // Hertz.
    double notchWidth() const noexcept { return value(Row::notchWidth); }
    void setNotchWidth(double v) { setValue(Row::notchWidth, v); }
    // The ratio between one notch and the next.
    double notchFrequency() const noexcept { return value(Row::notchFrequency); }
    // At the default ratio 1.5, a notch at 200 Hz puts the next at 300 Hz and the one after at 450
    // Hz.
    void setNotchFrequency(double v) { setValue(Row::notchFrequency, v); }
    // 0 direct (input and swept signal mixed by depth), 1 vibrato (the swept signal alone).
    double vibratoMode() const noexcept { return value(Row::vibratoMode); }
    void setVibratoMode(double v) { setValue(Row::vibratoMode, v); }
    // In direct mode this sets the mix of swept signal and input.
    double depth() const noexcept { return value(Row::depth); }
    void setDepth(double v) { setValue(Row::depth, v); }
    // Handed to the module as its feedback gain, with the default 0 feeding nothing back.
    double feedback() const noexcept { return value(Row::feedback); }
    void setFeedback(double v) { setValue(Row::feedback, v); }
    // 1 negates the swept signal.
    double inverted() const noexcept { return value(Row::inverted); }
    // Takes a double like the other rows and does no rounding here; use 0 or 1.
    void setInverted(double v) { setValue(Row::inverted, v); }
    // Sweeps per minute.
    double lfoBPM() const noexcept { return value(Row::lfoBPM); }
    // The default 30 makes one sweep every 2 seconds; the limits 24 and 360 give one every 2.5
    // seconds and six a second.
    void setLfoBPM(double v) { setValue(Row::lfoBPM, v); }

private:
    // The base template takes this class as its own argument and needs friendship to reach its
    // private part.
    friend class VLEffectNode<VLPhaser, VLPhaserAudioUnit>;
    using VLEffectNode::VLEffectNode;
};
