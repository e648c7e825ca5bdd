#pragma once

#include "framework/Common/Nodes/Effects/PitchAndRate/TimePitch/VLTimePitch.hpp"
#include "framework/Common/Nodes/Playback/Players/Player/VLPlayer.hpp"

#include <memory>

// The file player with a playback rate and a pitch shift: a time-pitch node sits between the
// player (or mixer) node and the fader only while the rate is not 1 or the pitch not 0. The
// player node serves the time-pitch unit on demand, rate x N frames for N. The unit is bypassed
// after every rewiring and every stop, and active after every start. Control thread.
class VLDynamicPlayer : public VLPlayer {
public:
    static std::shared_ptr<VLDynamicPlayer> create(std::shared_ptr<AVAudioFile> audioFile, bool reopenFile = false);

    const std::shared_ptr<VLTimePitch>& timePitchNode() const noexcept { return timePitchNode_; }
    double rate() const override { return timePitchNode_ ? timePitchNode_->rate() : 1.0; }
    void setRate(double value);
    // Cents, as the time-pitch node has them.
    double pitch() const { return timePitchNode_ ? timePitchNode_->pitch() : 0.0; }
    void setPitch(double value);

    void initialize(bool restartIfPlaying) override;
    void connectNodes() override;
    using VLPlayer::play;
    void play(double from, double to, std::optional<AVAudioTime> at, std::optional<std::uint64_t> hostTime) override;
    void stop() override;
    void detach() override;

private:
    VLDynamicPlayer() = default;
    void createTimePitch();
    void removeTimePitch();

    std::shared_ptr<VLTimePitch> timePitchNode_;
};
