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
// defaults and are the unit's parameters by port index, and its parameter tree (identifier
// the port's symbol, name, range, unit and flags from its declaration); the range and default
// of a port declared in fractions of the sample rate are scaled to the rate the unit runs at.
// MIDI render events reach the plug-in's MIDI atom input at their frames. The plug-in's
// tail is 0.
//
// Instances receive the URID map and unmap, the options (block lengths and sample rate),
// bounded block length, path freeing and a worker: work the plug-in schedules while it runs
// goes through a lock-free ring to a thread of the instance's own, and the responses come
// back through another ring to the plug-in on the render thread after its next run; work
// scheduled outside a run (while a state is restored) runs at once on the calling thread.
// A plug-in that asks for its default state gets it at each instantiation, and a state
// restored through `restoreState` is restored again into every later instance. A plug-in
// that requires a feature not offered here is refused (and not listed).
//
// Before a plug-in is first hosted in the process it is tried in a child process: its
// instances are made, activated, run one block on silence and freed there. A plug-in whose
// trial crashes, ends the process or does not finish within a generous bound is refused with
// a logged line naming it, so it never runs in the host's own process; the verdict holds for
// the life of the process.
//
// Render: instances are made and activated aside at allocation, on `resetProcessingState()`
// and on `restoreState`, and published by a pointer swap; the render call only connects
// ports, writes events, runs the instances and hands them their workers' responses: it
// allocates, locks and waits for nothing.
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
    // The first feature `plugin` requires that the host does not offer, or empty. Any thread.
    static std::string unsupportedFeature(const LV2PluginInfo& plugin);

    // The plug-in's state as Turtle text: its control values and what it saves of itself.
    // Control thread; an unallocated unit saves from an instance made for the purpose.
    std::expected<std::string, Error> stateText();
    // Restores a state `stateText` gave (or a preset's text): the control values and the
    // plug-in's own state, into fresh instances that replace the running ones. Text that is
    // no state of this plug-in is refused with a logged error and changes nothing. Control thread.
    std::expected<void, Error> restoreState(const std::string& text);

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
    // Why the plug-in is refused after its trial in a child process (made on the first call
    // for its URI, then remembered), or empty. Control thread, never the render thread.
    std::string trialVerdict();
    // A parameter tree of the control inputs at `sampleRate`. Control thread.
    void buildParameterTree(double sampleRate);
    std::unique_ptr<Instances> makeInstances();
    void restoreInto(Instances& set, std::size_t instance, const LilvState* state);
    void publish(std::unique_ptr<Instances> next);
    double runningRate() const;

    std::shared_ptr<LV2World> world_;
    LV2PluginInfo plugin_;
    std::shared_ptr<AUAudioUnitBusArray> inputs_;
    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    std::vector<std::size_t> controlSlots_; // per port: its parameter slot, or npos
    double treeRate_ = 0.0;                 // the rate the tree's ranges are scaled to
    std::string stateText_;                 // the state restored into every new instance
    std::vector<float> savedValues_;        // port values a save reads, per port
    std::unique_ptr<Instances> owned_;
    std::atomic<Instances*> current_{nullptr};
    std::atomic<Instances*> inUse_{nullptr};
};

} // namespace platform
