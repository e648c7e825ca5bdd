#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"

#include <memory>

// The unit base of first-generation nodes: an output bus in the framework's format,
// a ramp duration, and a tree whose value changes reach the kernel as parameter or
// ramp events scheduled for the next render cycle. Subclasses hold their kernel by
// value, make their input buses and write their own render. Control thread.
class VLAudioUnit : public AUAudioUnit {
public:
    double rampDuration() const noexcept { return rampDuration_; }
    // Stores the duration; a changed value reinstalls the tree's ramp observer.
    void setRampDuration(double seconds);

    // The standard format at the settings' rate and channel count.
    const AVAudioFormat& defaultFormat() const noexcept { return defaultFormat_; }
    const std::shared_ptr<AUAudioUnitBus>& outputBus() const noexcept { return outputBus_; }
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputBusArray_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputBusArray_; }

    virtual void start() {}
    virtual void stop() {}
    virtual bool isPlaying() const { return false; }
    virtual bool isSetUp() const { return false; }

    // The tree's value provider and value observer.
    AUImplementorValueProvider getter() const;
    AUImplementorValueObserver setter() const;

    // The platform allocation, then the ramp observer.
    std::expected<void, Error> allocateRenderResources() override;

    // Installs on the tree an observer that schedules each change with the immediate
    // time and the ramp duration in frames at the output bus's rate.
    void setUpParameterRamp();

protected:
    using AUAudioUnit::AUAudioUnit;

    // Format, parameters (through `createParameters`) and the output bus.
    std::expected<void, Error> initWithComponentDescription() override;
    // Builds the subclass's parameter tree; empty here.
    virtual void createParameters() {}

    std::shared_ptr<AUAudioUnitBusArray> inputBusArray_;

private:
    double rampDuration_ = 0.0;
    AVAudioFormat defaultFormat_;
    std::shared_ptr<AUAudioUnitBus> outputBus_;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray_;
};
