#pragma once

#include "framework/Common/Nodes/VLToggleable.hpp"

// Start and stop of a wrapper through its mix: `stop()` saves the mix and sets it to 0,
// `start()` restores the saved mix. `isStarted` is a plain flag with a public setter that
// only decides what the next `start()` or `stop()` does. Control thread.
class VLMixToggle : public VLToggleable {
public:
    bool isStarted() const override { return isStarted_; }
    void setIsStarted(bool started) { isStarted_ = started; }
    // The mix `stop()` saved, which `start()` restores.
    double lastKnownMix() const { return lastKnownMix_; }

    // When stopped: the mix := `lastKnownMix` through the mix setter, then started.
    void start() override;
    // When started: `lastKnownMix` := the mix, the mix := 0 through the mix setter, then stopped.
    void stop() override;

protected:
    explicit VLMixToggle(double lastKnownMix) : lastKnownMix_(lastKnownMix) {}

    // The property the toggle acts on, and its setter.
    virtual double toggledMix() const = 0;
    virtual void setToggledMix(double mix) = 0;

private:
    double lastKnownMix_;
    bool isStarted_ = true;
};
