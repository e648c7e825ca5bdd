#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// An engine node that hosts an Audio Unit: the engine's render call becomes the
// unit's render block, whose pull-input block renders what is connected to an
// input bus (silence for an unconnected bus).
//
// Render resources follow the engine's policy (see AVAudioNode.hpp): at allocation
// the unit's buses take the formats of the node's connections and the unit's
// `maximumFramesToRender` the engine's maximum frames per cycle, then the unit
// allocates; deallocation passes straight to the unit. A cycle whose unit render
// fails outputs silence.
class AVAudioUnit : public AVAudioNode {
public:
    // Instantiates a unit of the description and wraps it (an instrument, type 'aumu', as an
    // AVAudioUnitMIDIInstrument); for a class registered in the process the completion runs
    // before the call returns, with the node or an error. Control thread.
    static void instantiate(const AudioComponentDescription& description, AudioComponentInstantiationOptions options,
                            const std::function<void(std::shared_ptr<AVAudioUnit>, std::optional<Error>)>& completion);

    // Makes a unit of an installed component, off the control thread.
    using InstalledUnitMaker = std::function<std::expected<std::shared_ptr<AUAudioUnit>, Error>()>;
    // Answers a maker for the descriptions of installed components (units of no class registered
    // in the process); `instantiate` then makes the unit on a worker thread and runs the completion
    // there, after the call has returned. Set by the component manager. Any thread.
    static void setInstalledUnitProvider(
        std::function<std::optional<InstalledUnitMaker>(const AudioComponentDescription&)> provider);

    // A node hosting `unit`. Control thread.
    explicit AVAudioUnit(std::shared_ptr<AUAudioUnit> unit);
    ~AVAudioUnit() override;

    // The hosted unit. Any thread.
    const std::shared_ptr<AUAudioUnit>& auAudioUnit() const noexcept { return unit_; }
    // Its low-level handle. Any thread.
    AudioUnit audioUnit() const noexcept { return unit_->audioUnit(); }
    // The hosted unit's description and name. Any thread.
    const AudioComponentDescription& audioComponentDescription() const noexcept {
        return unit_->componentDescription();
    }
    std::string name() const { return unit_->audioUnitName(); }

    // Clears the hosted unit's processing state. Control thread.
    void reset() override {
        unit_->resetProcessingState();
        unit_->raiseWake();
        raiseWake();
    }

    AVAudioNodeBus numberOfInputs() const override;
    AVAudioNodeBus numberOfOutputs() const override;
    std::string description() const override { return "AVAudioUnit"; }

    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override;
    // The hosted unit's tail, own sound and clocks; a unit with events or render observers
    // waiting is rendered.
    AVAudioFrameCount tailFrames(double sampleRate) const noexcept override;
    bool soundsWithoutInput() const noexcept override;
    AVAudioFrameCount silentInputTail(double sampleRate) const noexcept override;
    void skip(const RenderCycle& cycle) noexcept override;
    // The hosted unit rests, with no events or render observers waiting.
    bool rests() const noexcept override { return !unit_->hasRenderWork() && unit_->rests(); }
    // The node and its unit raise the group's wake.
    void joinWake(platform::NodeWake* wake) noexcept override {
        AVAudioNode::joinWake(wake);
        unit_->joinWake(wake);
    }
    bool pullsOnDemand() const noexcept override { return unit_->pullsInputAtOwnPace(); }
    bool allocateRenderResources(const RenderSetup& setup) override;
    void deallocateRenderResources() override;

protected:
    std::optional<AVAudioFormat> naturalOutputFormat() const override;

private:
    std::shared_ptr<AUAudioUnit> unit_;
};
