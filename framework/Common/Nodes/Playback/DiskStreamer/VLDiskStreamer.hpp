#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamerAudioUnit.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class VLAudioFile;

// Plays a mono or stereo WAV file straight from disk: from a start point to the file's end at
// a rate that may be negative (backwards), optionally looping, with callbacks when the play
// ends and when a file is loaded. A streaming thread keeps the frames around the play position
// in memory; the render thread never reads the disk. Points and positions count frames.
//
// Files with no or more than two channels, and files that are not WAV, are refused with a
// logged error, no load callback and nothing changed. Completion and loop callbacks run on
// the render thread and must not block. Control thread.
class VLDiskStreamer : public VLNode,
                       public VLToggleable,
                       public VLComponent<VLDiskStreamer, VLDiskStreamerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLDiskStreamer";
    using Callback = std::function<void()>;

    // Generator "vlds" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static std::shared_ptr<VLDiskStreamer> create(double volume = 1, Callback completionHandler = {},
                                                  Callback loadCompletionHandler = {});

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLDiskStreamerAudioUnit>& internalAU() const noexcept { return internalAU_; }
    const std::shared_ptr<AUParameter>& volumeParameter() const noexcept { return volumeParameter_; }

    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);
    // The unit's rate (0 without a unit); the sign is the direction.
    double rate() const;
    void setRate(double value);
    // Ramped through the parameter once the unit is set up, else set at once.
    double volume() const noexcept { return volume_; }
    void setVolume(double value);
    bool loopEnabled() const noexcept { return loopEnabled_; }
    void setLoopEnabled(bool value);
    std::uint32_t startPoint() const noexcept { return startPoint_; }
    const Callback& loadCompletionHandler() const noexcept { return loadCompletionHandler_; }
    void setLoadCompletionHandler(Callback callback);
    const Callback& completionHandler() const noexcept { return completionHandler_; }
    void setCompletionHandler(Callback callback);

    const std::shared_ptr<VLAudioFile>& avAudiofile() const noexcept { return avAudiofile_; }
    const std::shared_ptr<VLAudioFile>& loadedFile() const noexcept { return loadedFile_; }
    // The loaded file's frame count (limited to 32 bits), 0 without a file.
    std::uint32_t size() const;
    std::optional<double> originalSampleRate() const;
    // 0 at the start and 1 at the end of the current play region; 0 without a unit.
    double normalizedPosition() const;
    // `normalizedPosition` × `size`, in frames.
    double position() const;
    // Frames rendered as silence because the file's frames were not yet in memory.
    std::uint64_t underrunCount() const;

    bool isStarted() const override;
    // Sets the play and loop region to the start point and the file's end, then starts.
    void start() override;
    void stop() override;
    void play() { start(); }
    // Loads `file` (see the class comment); the start point goes back to 0.
    void load(const std::shared_ptr<VLAudioFile>& file);
    void rewind();
    // To frame `frame`.
    void seek(double frame);

private:
    VLDiskStreamer() = default;

    std::shared_ptr<VLDiskStreamerAudioUnit> internalAU_;
    std::shared_ptr<AUParameter> volumeParameter_;
    double rampDuration_ = 0.0;
    std::uint32_t startPoint_ = 0;
    double volume_ = 1;
    bool loopEnabled_ = false;
    std::shared_ptr<VLAudioFile> avAudiofile_;
    Callback loadCompletionHandler_ = [] {};
    Callback completionHandler_ = [] {};
    std::shared_ptr<VLAudioFile> loadedFile_;
};
