#pragma once

#include "framework/Common/Internals/VLTiming.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClip.hpp"
#include "framework/Common/Nodes/Playback/Players/ClipPlayer/VLClipMerger.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <vector>

class AVAudioMixerNode;
class VLAudioFile;

// A node that plays a sorted, overlap-free list of file clips on a timeline: when it
// plays, each clip still ahead of (or under) the position becomes one file segment on
// its player node, placed relative to the moment playback starts. Playback does not end
// by itself: after the last clip the player node runs on silently. Control thread.
class VLClipPlayer : public VLNode, public VLTiming {
public:
    static std::shared_ptr<VLClipPlayer> create();
    // None, with the error logged, when the list is invalid or has overlaps.
    static std::shared_ptr<VLClipPlayer> create(const std::vector<std::shared_ptr<FileClip>>& clips);

    const std::shared_ptr<AVAudioPlayerNode>& playerNode() const { return playerNode_; }
    const std::shared_ptr<AVAudioMixerNode>& mixer() const { return mixer_; }
    double timeAtStart() const { return timeAtStart_; }
    bool isScheduled() const { return isScheduled_; }

    double currentTime() const { return position(std::nullopt); }
    void setCurrentTime(double seconds) { setPosition(seconds); }
    bool isPlaying() const { return playerNode_->isPlaying(); }

    // Validates and stores the sorted list, then stops; a refused list changes nothing.
    virtual std::expected<void, ClipMergeError> setClips(const std::vector<std::shared_ptr<FileClip>>& clips);
    const std::vector<std::shared_ptr<FileClip>>& clips() const { return clips_; }
    // As `setClips`, logging a refusal.
    void assignClips(const std::vector<std::shared_ptr<FileClip>>& clips);

    // Stops, then schedules every clip still ahead of `position` (seconds).
    virtual void scheduleClips(double position);
    // One segment of `audioFile` on the player node, `time` seconds after playback starts.
    // A segment whose frames do not fit the player node's types is skipped and logged.
    virtual void schedule(const std::shared_ptr<VLAudioFile>& audioFile, double time, double offset, double duration,
                          AVAudioPlayerNodeCompletionHandler completion);
    virtual void prepare(AVAudioFrameCount frames);
    void play() { play(std::nullopt); }
    virtual void play(const std::optional<AVAudioTime>& time);
    // Keeps the position reached: the next play continues from there.
    virtual void stop() override;

    float volume() const { return playerNode_->volume(); }
    void setVolume(float volume) { playerNode_->setVolume(volume); }
    float pan() const { return playerNode_->pan(); }
    void setPan(float pan) { playerNode_->setPan(pan); }

    // VLTiming
    bool isStarted() const override { return isPlaying(); }
    void start(const std::optional<AVAudioTime>& time) override { play(time); }
    void setPosition(double position) override;
    double position(const std::optional<AVAudioTime>& time) const override;
    std::optional<AVAudioTime> audioTime(double position) const override;
    void prepare() override { prepare(8192); }

protected:
    VLClipPlayer();

private:
    double timeAtStart_ = 0;
    std::shared_ptr<AVAudioPlayerNode> playerNode_;
    std::shared_ptr<AVAudioMixerNode> mixer_;
    bool isScheduled_ = false;
    std::vector<std::shared_ptr<FileClip>> clips_;
};
