#pragma once

#include "platform/audiotoolbox/LV2World.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A unit hosting an installed LV2 plug-in.
//
// Buses follow the plug-in's audio ports: an input bus when it has audio inputs, an output
// bus always. A plug-in with one audio input and one output connected in more channels runs
// one instance per channel; otherwise one instance runs, its outputs feeding the channels in
// order (a channel past its last output repeats that output). Control inputs start at their
// defaults and are the unit's parameters by port index; MIDI render events reach the
// plug-in's MIDI atom input at their frames. Instances receive the URID map and unmap
// features; a plug-in that requires any other is refused. The plug-in's tail is 0.
//
// Render: instances are made and activated aside at allocation and on `resetProcessingState()`, and
// published by a pointer swap; the render call only connects ports, writes events and
// runs the instances: it allocates, locks and waits for nothing.
class LV2AudioUnit : public AUAudioUnit {
public:
    // A unit of the plug-in, or the error that refuses it. Any thread but the render thread.
    static std::expected<std::shared_ptr<AUAudioUnit>, Error> make(const AudioComponentDescription& description,
                                                                   std::shared_ptr<LV2World> world,
                                                                   const LV2PluginInfo& plugin);
    ~LV2AudioUnit() override;

    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputs_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }

    std::string audioUnitName() const override { return plugin_.name; }
    double tailTime() const override { return 0.0; }
    void resetProcessingState() override;

    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

    // The plug-in's description. Any thread.
    const LV2PluginInfo& plugin() const noexcept { return plugin_; }
    // Instances the last allocation made. Control thread.
    std::size_t instanceCount() const noexcept;

    // The features the host offers. Any thread.
    static const std::vector<std::string>& supportedFeatures();

protected:
    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

private:
    struct Instances;

    LV2AudioUnit(const AudioComponentDescription& description, std::shared_ptr<LV2World> world,
                 const LV2PluginInfo& plugin);
    std::expected<void, Error> build();
    std::unique_ptr<Instances> makeInstances() const;
    void publish(std::unique_ptr<Instances> next);

    std::shared_ptr<LV2World> world_;
    LV2PluginInfo plugin_;
    std::shared_ptr<AUAudioUnitBusArray> inputs_;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::vector<std::size_t> controlSlots_; // per port: its parameter slot, or npos
    std::unique_ptr<Instances> owned_;
    std::atomic<Instances*> current_{nullptr};
    std::atomic<Instances*> inUse_{nullptr};
};

} // namespace platform
