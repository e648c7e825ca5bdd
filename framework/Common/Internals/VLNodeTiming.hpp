#pragma once

#include "framework/Common/Internals/VLTiming.hpp"

#include <atomic>
#include <memory>

class VLOutput;

// Timing for a node output without a timeline of its own: positions are measured against
// the render time of the node's output. The node is held weakly. `isStarted` and
// `position` may be read on tap threads while the control thread starts and stops: the
// base time is replaced as a whole.
class VLNodeTiming : public VLTiming {
public:
    explicit VLNodeTiming(const std::shared_ptr<VLOutput>& node);

    std::shared_ptr<VLOutput> node() const { return node_.lock(); }
    void setNode(const std::shared_ptr<VLOutput>& node) { node_ = node; }
    double idleTime() const noexcept { return idleTime_.load(); }
    void setIdleTime(double seconds) noexcept { idleTime_.store(seconds); }
    // The audio time of position 0 while started; none while stopped. Any thread.
    std::optional<AVAudioTime> baseTime() const;

    bool isStarted() const override { return baseTime().has_value(); }
    bool isNotStarted() const { return !isStarted(); }
    double currentTime() const { return position(std::nullopt); }
    void setCurrentTime(double seconds) { setPosition(seconds); }
    void start() { start(std::nullopt); }

    // Does nothing while started, or before the node's output has rendered once.
    void start(const std::optional<AVAudioTime>& time) override;
    void stop() override;
    // Stops, then holds `position`.
    void setPosition(double position) override;
    double position(const std::optional<AVAudioTime>& time) const override;
    std::optional<AVAudioTime> audioTime(double position) const override;

private:
    void setBaseTime(std::optional<AVAudioTime> time);

    std::weak_ptr<VLOutput> node_;
    std::atomic<double> idleTime_{0.0};
    std::atomic<std::shared_ptr<const AVAudioTime>> baseTime_;
};
