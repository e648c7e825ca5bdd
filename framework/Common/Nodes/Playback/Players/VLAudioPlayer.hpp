#pragma once

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLScheduledAction.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>

// The older file player: one audio file, or a window of it, read into a PCM buffer (optionally
// reversed, with a fade-in and a fade-out baked into the samples) and played by a platform
// player node into a mixer, which is the node's output.
//
// Frame numbers are 32-bit and always kept within the file: a window never reaches past the
// file's end, and a window that ends before it starts holds no frames. A baked fade steps its
// gain once per frame for every channel: a fade-in climbs from 0.01 to 1 over its time and a
// fade-out falls to 1/625 of its starting gain, whatever the channel count. After `stop()`
// `currentTime` reads 0 and `playhead` the window's start.
//
// Control thread (the main thread); completions reach it through the main queue.
class VLAudioPlayer : public VLNode, public VLToggleable {
public:
    using Callback = std::function<void()>;

    // A player of `file`, opened again for reading; with `lazyBuffering` the buffer is built on
    // first use. An opening error is logged (platform errors) and returned.
    static std::expected<std::shared_ptr<VLAudioPlayer>, Error> create(const std::shared_ptr<VLAudioFile>& file,
                                                                       bool looping = false,
                                                                       bool lazyBuffering = false,
                                                                       Callback completionHandler = {});

    // --- File, window and buffer ---
    const std::shared_ptr<VLAudioFile>& audioFile() const noexcept { return internalAudioFile_; }
    std::string path() const { return internalAudioFile_->url().string(); }
    double duration() const;
    double startTime() const;
    void setStartTime(double seconds);
    double endTime() const;
    void setEndTime(double seconds);
    bool reversed() const noexcept { return reversed_; }
    void setReversed(bool value);
    double fadeInTime() const noexcept { return fadeInTime_; }
    void setFadeInTime(double seconds);
    double fadeOutTime() const noexcept { return fadeOutTime_; }
    void setFadeOutTime(double seconds);
    double volume() const noexcept { return volume_; }
    void setVolume(double value);
    double pan() const noexcept { return pan_; }
    void setPan(double value);
    std::uint32_t totalFrameCount() const noexcept { return totalFrameCount_; }
    std::uint32_t startingFrame() const noexcept { return startingFrame_; }
    std::uint32_t endingFrame() const noexcept { return endingFrame_; }
    std::uint32_t framesToPlayCount() const noexcept { return framesToPlayCount_; }
    // Builds the buffer first when there is none.
    std::shared_ptr<AVAudioPCMBuffer> audioFileBuffer();
    void setAudioFileBuffer(std::shared_ptr<AVAudioPCMBuffer> buffer) { audioFileBuffer_ = std::move(buffer); }
    const std::shared_ptr<AVAudioPCMBuffer>& bufferWithoutBuilding() const noexcept { return audioFileBuffer_; }
    const std::shared_ptr<AVAudioPlayerNode>& playerNode() const noexcept { return internalPlayer_; }

    std::expected<void, Error> reloadFile();
    std::expected<void, Error> replace(const std::shared_ptr<VLAudioFile>& file);
    double getPeakTime();
    void updatePCMBuffer();
    void reverseBuffer();
    void fadeBuffer(double inTime, double outTime);

    // --- Playback ---
    bool isStarted() const override { return internalPlayer_->isPlaying(); }
    void start() override { play(std::optional<AVAudioTime>{}); }
    void stop() override;
    void play(std::optional<AVAudioTime> time);
    void pause();
    void resume();
    void play() { play(startTime(), endTime(), std::nullopt); }
    void play(double from) { play(from, duration(), std::nullopt); }
    void play(double from, double to) { play(from, to, std::nullopt); }
    void play(double from, double to, double when);
    void play(double from, double to, std::optional<AVAudioTime> avTime);
    void schedule(double from, double to, std::optional<AVAudioTime> avTime);
    static AVAudioTime secondsToAVAudioTime(std::uint64_t hostTime, double time);
    void stopAtNextLoopEnd();

    bool looping() const noexcept { return looping_; }
    void setLooping(bool value);
    bool isPaused() const noexcept { return paused_; }
    bool isPlayingNow() const noexcept { return playing_; }
    double currentTime() const;
    double playhead() const;
    double scheduledTime() const noexcept { return scheduledTime_; }
    void setScheduledTime(double seconds);
    const std::optional<AVAudioTime>& scheduledAVTime() const noexcept { return scheduledAVTime_; }
    void setScheduledAVTime(std::optional<AVAudioTime> time) { scheduledAVTime_ = std::move(time); }
    const Callback& completionHandler() const noexcept { return completionHandler_; }
    void setCompletionHandler(Callback handler) { completionHandler_ = std::move(handler); }

    void detach() override;

private:
    VLAudioPlayer(std::shared_ptr<VLAudioFile> file, Callback completionHandler);
    void scheduleBuffer(std::optional<AVAudioTime> time, std::uint32_t options);
    void internalCompletionHandler();
    void dropStopAction();
    void connectPlayer();
    void resetWindow();
    double fileRate() const;

    std::shared_ptr<VLAudioFile> internalAudioFile_;
    std::shared_ptr<AVAudioPlayerNode> internalPlayer_ = std::make_shared<AVAudioPlayerNode>();
    std::shared_ptr<AVAudioMixerNode> internalMixer_ = std::make_shared<AVAudioMixerNode>();
    std::uint32_t totalFrameCount_ = 0;
    std::uint32_t startingFrame_ = 0;
    std::uint32_t endingFrame_ = 0;
    std::uint32_t framesToPlayCount_ = 0;
    double lastCurrentTime_ = 0;
    bool paused_ = false;
    bool playing_ = false;
    double internalStartTime_ = 0;
    double internalEndTime_ = 0;
    std::shared_ptr<VLScheduledAction> scheduledStopAction_;
    std::shared_ptr<AVAudioPCMBuffer> audioFileBuffer_;
    Callback completionHandler_;
    bool looping_ = false;
    bool reversed_ = false;
    double fadeInTime_ = 0;
    double fadeOutTime_ = 0;
    double volume_ = 1;
    double pan_ = 0;
    double scheduledTime_ = 0;
    std::optional<AVAudioTime> scheduledAVTime_;
};
