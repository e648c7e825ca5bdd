#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Playback/PhaseLockedVocoder/VLPhaseLockedVocoderAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"

#include <memory>

// The phase-locked vocoder node: plays an audio file (mono or stereo, loaded whole as one
// channel at the engine's rate) at a movable `position` in seconds, scaled by `amplitude`
// and transposed by `pitchRatio` independently of the position. Every `start()` loads the
// file again and hands the unit a new table; a failed load is logged and leaves the unit as
// it was. Values are not clamped by the node. Control thread.
class VLPhaseLockedVocoder : public VLGeneratorNode<VLPhaseLockedVocoder, VLPhaseLockedVocoderAudioUnit> {
    using Row = VLPhaseLockedVocoderParameters;

public:
    static constexpr const char* kClassName = "VLPhaseLockedVocoder";

    static constexpr ClosedRange<double> positionRange{0.0, 1000.0};
    static constexpr ClosedRange<double> amplitudeRange{0.0, 1.0};
    static constexpr ClosedRange<double> pitchRatioRange{0.0, 1000.0};
    static constexpr double defaultPosition = 0.0;
    static constexpr double defaultAmplitude = 0.0;
    static constexpr double defaultPitchRatio = 1.0;

    // Generator "minc" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    static std::shared_ptr<VLPhaseLockedVocoder> create(std::shared_ptr<AVAudioFile> file, double position,
                                                        double amplitude, double pitchRatio);

    double position() const noexcept { return value(Row::position); }
    void setPosition(double v) { setValue(Row::position, v); }
    double amplitude() const noexcept { return value(Row::amplitude); }
    void setAmplitude(double v) { setValue(Row::amplitude, v); }
    double pitchRatio() const noexcept { return value(Row::pitchRatio); }
    void setPitchRatio(double v) { setValue(Row::pitchRatio, v); }

    const std::shared_ptr<AVAudioFile>& avAudiofile() const noexcept { return file_; }

    // Loads the file into the unit and starts it; nothing without a unit.
    void start() override;

private:
    friend class VLParameterNode<VLPhaseLockedVocoder, VLPhaseLockedVocoderAudioUnit>;
    VLPhaseLockedVocoder(std::shared_ptr<AVAudioFile> file, std::initializer_list<double> values)
        : VLGeneratorNode(values), file_(std::move(file)) {}

    std::shared_ptr<AVAudioFile> file_;
};
