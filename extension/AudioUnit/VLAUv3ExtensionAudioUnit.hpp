#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/AUAudioUnitBus.hpp"
#include "platform/audiounit/AUAudioUnitBusArray.hpp"
#include "platform/audiounit/AUAudioUnitPreset.hpp"
#include "platform/audiounit/AUAudioUnitViewConfiguration.hpp"
#include "platform/audiounit/AUHostBlocks.hpp"
#include "platform/audiounit/AUInternalRenderBlock.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// The generic base of a version-3 extension unit: one output bus, a replaceable parameter
// tree, an installed internal render block, and the host's musical-context, transport-state
// and MIDI-output blocks, held only between allocation and deallocation of render resources.
// It also carries what hosts ask of such a unit: the blocks they offer, their offline
// rendering flag, presets, the full state, the overview and the view sizes.
class VLAUv3ExtensionAudioUnit : public AUAudioUnit {
public:
    ~VLAUv3ExtensionAudioUnit() override;

    // --- What the host offers and asks ---

    // The blocks the host offers; set before allocating render resources. Control thread.
    const AUHostMusicalContextBlock& musicalContextBlock() const noexcept { return musicalContextBlock_; }
    void setMusicalContextBlock(AUHostMusicalContextBlock block) { musicalContextBlock_ = std::move(block); }
    const AUHostTransportStateBlock& transportStateBlock() const noexcept { return transportStateBlock_; }
    void setTransportStateBlock(AUHostTransportStateBlock block) { transportStateBlock_ = std::move(block); }
    const AUMIDIOutputEventBlock& MIDIOutputEventBlock() const noexcept { return MIDIOutputEventBlock_; }
    void setMIDIOutputEventBlock(AUMIDIOutputEventBlock block) { MIDIOutputEventBlock_ = std::move(block); }

    // Whether the host renders faster than real time (a bounce). Any thread.
    bool isRenderingOffline() const noexcept { return renderingOffline_.load(std::memory_order_relaxed); }
    void setRenderingOffline(bool offline) noexcept { renderingOffline_.store(offline, std::memory_order_relaxed); }

    // The unit's own presets; by default none. Control thread.
    virtual std::vector<AUAudioUnitPreset> factoryPresets() const { return {}; }
    // The preset the unit plays; by default the one last set. Control thread.
    virtual std::optional<AUAudioUnitPreset> currentPreset() const { return currentPreset_; }
    virtual void setCurrentPreset(std::optional<AUAudioUnitPreset> preset) { currentPreset_ = std::move(preset); }
    virtual bool supportsUserPresets() const { return false; }

    // Everything a host saves with its project to restore the unit; by default the unit's
    // description and version ("type", "subtype", "manufacturer", "version"). Control thread.
    virtual std::optional<PropertyListDictionary> fullState() const;
    // Restores a saved state; by default nothing. Control thread.
    virtual void setFullState(const std::optional<PropertyListDictionary>& state) { (void)state; }

    // The addresses of the `count` parameters a host shows first; by default the tree's first
    // ones in tree order (none for a count of 0 or less or without a tree). Control thread.
    virtual std::vector<AUParameterAddress> parametersForOverviewWithCount(std::int64_t count) const;

    // The indexes of the host's view sizes the unit can be shown at; by default all. Control thread.
    virtual std::vector<std::size_t> supportedViewConfigurations(
        const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) const;

    // The host blocks captured at allocation; empty outside it. Control thread (render thread
    // while allocated).
    const AUHostMusicalContextBlock& mcb() const noexcept { return mcb_; }
    void setMcb(AUHostMusicalContextBlock block) { mcb_ = std::move(block); }
    const AUHostTransportStateBlock& tsb() const noexcept { return tsb_; }
    void setTsb(AUHostTransportStateBlock block) { tsb_ = std::move(block); }
    const AUMIDIOutputEventBlock& moeb() const noexcept { return moeb_; }
    void setMoeb(AUMIDIOutputEventBlock block) { moeb_ = std::move(block); }

    // The tree hosts see, and its replacement. Control thread.
    std::shared_ptr<AUParameterTree> parameterTree() const override { return parameterTree_; }
    void setParameterTree(std::shared_ptr<AUParameterTree> tree) override;

    // The installed render block (empty until installed). Control thread.
    virtual AUInternalRenderBlock internalRenderBlock() const { return internalRenderBlock_; }
    void setInternalRenderBlock(AUInternalRenderBlock block) { internalRenderBlock_ = std::move(block); }

    const std::shared_ptr<AUAudioUnitBus>& outputBus() const noexcept { return outputBus_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputBusArray_; }

    // Makes the output bus in the framework's audio format and the output bus array holding
    // it; fails with the platform's error when a bus cannot take the format. Control thread.
    virtual std::expected<void, Error> setOutputBusArrays();

    // The platform's allocation, then the host's three blocks are captured. Control thread.
    std::expected<void, Error> allocateRenderResources() override;
    // The platform's deallocation, then the three blocks are dropped. Control thread.
    void deallocateRenderResources() override;

    // The tree's parameter at `address`, or null; found without allocating. Render thread.
    AUParameter* parameterAtAddress(AUParameterAddress address) const noexcept;

protected:
    using AUAudioUnit::AUAudioUnit;

    // Calls the installed render block; without one the output is silent. Render thread.
    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

    // Captures or drops the host's blocks. Control thread.
    void captureHostBlocks();
    void dropHostBlocks();

private:
    // The tree's parameters by address, sorted, for the render thread's look-up.
    struct AddressIndex {
        std::shared_ptr<AUParameterTree> tree; // keeps the parameters alive
        std::vector<std::pair<AUParameterAddress, AUParameter*>> entries;
    };

    AUHostMusicalContextBlock musicalContextBlock_;
    AUHostTransportStateBlock transportStateBlock_;
    AUMIDIOutputEventBlock MIDIOutputEventBlock_;
    std::atomic<bool> renderingOffline_{false};
    std::optional<AUAudioUnitPreset> currentPreset_;
    AUHostMusicalContextBlock mcb_;
    AUHostTransportStateBlock tsb_;
    AUMIDIOutputEventBlock moeb_;
    std::shared_ptr<AUParameterTree> parameterTree_;
    AUInternalRenderBlock internalRenderBlock_;
    std::shared_ptr<AUAudioUnitBus> outputBus_;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray_;
    std::atomic<const AddressIndex*> addressIndex_{nullptr};
    // Every index made; earlier ones stay until the unit goes, as a render call may still read one.
    std::vector<std::unique_ptr<AddressIndex>> addressIndexes_;
};
