#pragma once

#include "framework/Common/Internals/VLTiming.hpp"
#include "framework/Common/Nodes/Playback/Players/VLAbstractPlayer.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

// The general file player: one audio file played through a platform player node, straight from
// the file (segments) or from a PCM buffer read from it (normalised, reversed or always
// buffered). Its graph is the player node, a mixer that converts a file of another format than
// the settings' and the fader, whose output is the player's.
//
// Playback (VLPlayerPlayback.cpp): every `play` ends in `play(from, to, at, hostTime)`; the
// node's completions reach `handleCallbackComplete()` on the main queue; the end of a pass stops,
// loops or calls the completion handler. `stop()` and every `play` invalidate a pending fade-out
// timer, so it never stops a later playback. Buffering (VLPlayerBuffering.cpp): `updateBuffer`.
// Control thread (the main thread).
class VLPlayer : public VLAbstractPlayer, public VLTiming {
public:
    enum class BufferingType { dynamic = 0, always = 1 };
    using Handler = std::function<void()>;

    static std::shared_ptr<VLPlayer> create();
    static std::shared_ptr<VLPlayer> create(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile = false);
    // None when no file is at the path (silently) or it cannot be opened (logged).
    static std::shared_ptr<VLPlayer> create(const std::filesystem::path& url);
    ~VLPlayer() override;

    std::expected<void, Error> load(const std::filesystem::path& url);
    std::expected<void, Error> load(std::shared_ptr<AVAudioFile> audioFile);

    const std::shared_ptr<AVAudioPlayerNode>& playerNode() const noexcept { return playerNode_; }
    const std::shared_ptr<AVAudioMixerNode>& mixerNode() const noexcept { return mixerNode_; }
    const std::shared_ptr<AVAudioFile>& audioFile() const noexcept { return audioFile_; }
    const std::shared_ptr<AVAudioPCMBuffer>& buffer() const noexcept { return buffer_; }
    std::optional<std::int64_t> startingFrame() const noexcept { return startingFrame_; }
    std::optional<std::int64_t> endingFrame() const noexcept { return endingFrame_; }
    BufferingType buffering() const noexcept { return buffering_; }
    void setBuffering(BufferingType type) { buffering_ = type; }
    std::uint32_t frameCount() const noexcept { return frameCount_; }
    Handler completionHandler;
    Handler loopCompletionHandler;

    RenderingMode renderingMode() const override;
    double duration() const override;
    double sampleRate() const override;
    double volume() const { return playerNode_->volume(); }
    void setVolume(double v) { playerNode_->setVolume(static_cast<float>(v)); }
    double pan() const { return playerNode_->pan(); }
    void setPan(double v) { playerNode_->setPan(static_cast<float>(v)); }
    std::optional<AVAudioFormat> processingFormat() const;
    bool isBuffered() const { return isNormalized_ || isReversed_ || buffering_ == BufferingType::always; }
    bool isBufferFaded() const { return buffering_ == BufferingType::always && isLooping(); }
    bool isNormalized() const noexcept { return isNormalized_; }
    void setNormalized(bool value);
    bool isReversed() const noexcept { return isReversed_; }
    void setReversed(bool value);
    std::optional<double> pauseTime() const noexcept { return pauseTime_; }
    void setPauseTime(std::optional<double> time) {
        pauseTime_ = time;
        isPaused_ = time.has_value();
    }
    bool isPaused() const noexcept { return isPaused_; }
    std::int64_t currentFrame() const;
    double currentTime() const;

    virtual void connectNodes();
    void initialize(bool restartIfPlaying) override;
    void preroll(double from, double to);
    void prepare() override { preroll(startTime(), endTime()); }

    // --- Playback ---
    void play() override;
    void play(double from, double to);
    void playAt(std::optional<AVAudioTime> time);
    void play(std::optional<AVAudioTime> time, std::optional<std::uint64_t> hostTime);
    void play(double from, double to, double when, std::optional<std::uint64_t> hostTime);
    virtual void play(double from, double to, std::optional<AVAudioTime> at, std::optional<std::uint64_t> hostTime);
    void stop() override;
    virtual void stopCompletion();
    void pause();
    void resume();
    void fadeOutAndStop(double time);
    void autoFadeOutCompletion();
    void handleComplete();
    void handleCallbackComplete();

    // --- Buffering ---
    void updateBuffer(bool force = false);

    // --- Timing ---
    void start(const std::optional<AVAudioTime>& time) override { playAt(time); }
    bool isStarted() const override { return isPlaying(); }
    void setPosition(double position) override;
    double position(const std::optional<AVAudioTime>& time) const override;
    std::optional<AVAudioTime> audioTime(double position) const override;

    void detach() override;

protected:
    VLPlayer();
    // The steps of construction from a file (after the plain construction).
    void setUp(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile);
    void attachOrDisconnect(const std::shared_ptr<AVAudioNode>& node);
    void schedule(std::optional<AVAudioTime> at, std::optional<std::uint64_t> hostTime);
    void scheduleSegment(const std::optional<AVAudioTime>& at);
    void scheduleBuffer(const std::optional<AVAudioTime>& at);
    void cancelStopTimer();
    AVAudioPlayerNodeCompletionHandler completionCallback();

private:
    std::shared_ptr<AVAudioPlayerNode> playerNode_ = std::make_shared<AVAudioPlayerNode>();
    std::shared_ptr<AVAudioMixerNode> mixerNode_;
    std::optional<std::int64_t> startingFrame_;
    std::optional<std::int64_t> endingFrame_;
    std::shared_ptr<AVAudioPCMBuffer> buffer_;
    BufferingType buffering_ = BufferingType::dynamic;
    std::shared_ptr<AVAudioFile> audioFile_;
    std::uint32_t frameCount_ = 0;
    std::optional<double> pauseTime_;
    bool isNormalized_ = false;
    bool isPaused_ = false;
    bool isReversed_ = false;
};
