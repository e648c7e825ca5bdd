#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Playback/WaveTable/VLWaveTableAudioUnit.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AVAudioFile;

// Plays one audio file held whole in memory, from a start point to an end point at a rate
// that may be negative (backwards), optionally followed by an endless loop over a loop
// region, with callbacks when the play ends, when the loop wraps and when a file is loaded.
// Points are frame indices into the file; the unit is given them limited to `size`.
//
// The tables are sized once (from `maximumSamples`, or the first file) and reused: a later
// file larger than them is refused. Files of 0 or more than 2 channels, of 2^31 frames or
// more, and plays whose end would pass 32 bits are refused with a logged error and nothing
// changed. Completion and loop callbacks run on the render thread and must not block.
// Control thread.
class VLWaveTable : public VLNode, public VLToggleable, public VLComponent<VLWaveTable, VLWaveTableAudioUnit> {
public:
    static constexpr const char* kClassName = "VLWaveTable";
    using Callback = std::function<void()>;

    // Instrument "smpl" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A player of `file` (when given, its frame count is the end point) over a new unit.
    static std::shared_ptr<VLWaveTable> create(std::shared_ptr<AVAudioFile> file = nullptr,
                                               std::uint32_t startPoint = 0, std::uint32_t endPoint = 0,
                                               double rate = 1, double volume = 1, std::uint32_t maximumSamples = 0,
                                               Callback completionHandler = {}, Callback loadCompletionHandler = {});
    ~VLWaveTable() override;

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLWaveTableAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<AUParameter>& rateParameter() const noexcept { return rateParameter_; }
    const std::shared_ptr<AUParameter>& volumeParameter() const noexcept { return volumeParameter_; }

    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);
    std::uint32_t startPoint() const noexcept { return startPoint_; }
    void setStartPoint(std::uint32_t value);
    std::uint32_t endPoint() const noexcept { return endPoint_; }
    void setEndPoint(std::uint32_t value);
    std::uint32_t loopStartPoint() const noexcept { return loopStartPoint_; }
    void setLoopStartPoint(std::uint32_t value);
    std::uint32_t loopEndPoint() const noexcept { return loopEndPoint_; }
    void setLoopEndPoint(std::uint32_t value);
    // Ramped through the parameter once the unit is set up, else set at once.
    double rate() const noexcept { return rate_; }
    void setRate(double value);
    double volume() const noexcept { return volume_; }
    void setVolume(double value);
    bool loopEnabled() const noexcept { return loopEnabled_; }
    void setLoopEnabled(bool value);
    const Callback& loadCompletionHandler() const noexcept { return loadCompletionHandler_; }
    void setLoadCompletionHandler(Callback callback);
    const Callback& completionHandler() const noexcept { return completionHandler_; }
    void setCompletionHandler(Callback callback);
    const Callback& loopCallback() const noexcept { return loopCallback_; }
    void setLoopCallback(Callback callback);

    const std::shared_ptr<AVAudioFile>& avAudiofile() const noexcept { return avAudiofile_; }
    std::uint32_t maximumSamples() const noexcept { return maximumSamples_; }
    // The file's frame count, or `maximumSamples` without a file.
    std::uint32_t size() const;
    std::optional<double> originalSampleRate() const;
    // 0 at the start and 1 at the end of the current play region; 0 without a unit.
    double normalizedPosition() const;
    // `normalizedPosition` × `size`, in frames.
    double position() const;

    bool isStarted() const override;
    // Pushes the four points (limited to `size`) to the unit, then starts it.
    void start() override;
    void stop() override;
    void play() { start(); }
    void play(std::uint32_t from);
    // Refused with a logged error when `from` + `length` passes 32 bits.
    void play(std::uint32_t from, std::uint32_t length);
    void playFromTo(std::uint32_t from, std::uint32_t to);
    // Starts the unit from its entry point; the note values are not used.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t channel);
    void stop(std::uint8_t noteNumber);

    // Loads `file` into the tables (see the class comment).
    void load(const std::shared_ptr<AVAudioFile>& file);

private:
    VLWaveTable() = default;
    std::uint32_t limited(std::uint64_t value) const;

    std::shared_ptr<VLWaveTableAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> rateParameter_;
    std::shared_ptr<AUParameter> volumeParameter_;
    double rampDuration_ = 0.0;
    std::uint32_t startPoint_ = 0;
    std::uint32_t endPoint_ = 0;
    std::uint32_t loopStartPoint_ = 0;
    std::uint32_t loopEndPoint_ = 0;
    double rate_ = 1;
    double volume_ = 1;
    bool loopEnabled_ = false;
    std::shared_ptr<AVAudioFile> avAudiofile_;
    std::uint32_t maximumSamples_ = 0;
    Callback loadCompletionHandler_ = [] {};
    Callback completionHandler_ = [] {};
    Callback loopCallback_ = [] {};
};
