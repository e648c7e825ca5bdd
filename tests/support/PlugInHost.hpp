#pragma once

#include "extension/AudioUnit/VLAUv3ExtensionAudioUnit.hpp"
#include "platform/foundation/VirtualClock.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testkit {

// One render event a host hands a unit.
struct HostEvent {
    static HostEvent midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, AUEventSampleTime time = 0);
    static HostEvent parameter(AUParameterAddress address, AUValue value, AUEventSampleTime time = 0);
    static HostEvent ramp(AUParameterAddress address, AUValue value, AUAudioFrameCount frames, AUEventSampleTime time = 0);
    static HostEvent ofType(std::uint8_t type);
    AURenderEvent event;
};

// What the host's musical-context and transport-state blocks answer in the next cycles.
struct HostTransport {
    double tempo = 120;
    double beat = 0;
    AUHostTransportStateFlags flags = 0;
    bool contextKnown = true;
    bool transportKnown = true;
};

// A host of one extension unit, on the test's thread: the virtual clock the unit's timers and main-queue
// steps run on, the host's blocks answering a scripted transport, allocation in a chosen format,
// render cycles through the unit's internal render block with an event list (each cycle inside
// the render scope, its allocations counted), and save and restore.
class PlugInHost {
public:
    static constexpr AUAudioFrameCount kBufferFrames = 8192;

    // Installs a virtual clock (or uses `clock`, shared by several hosts), then makes the unit
    // with `make`. Control thread.
    explicit PlugInHost(const std::function<std::shared_ptr<VLAUv3ExtensionAudioUnit>()>& make, VirtualClock* clock = nullptr);
    ~PlugInHost();

    const std::shared_ptr<VLAUv3ExtensionAudioUnit>& unit() const noexcept { return unit_; }

    // Offers the host's musical-context and transport-state blocks (before allocating); each
    // answers from `transport`.
    void offerHostBlocks(bool musicalContext = true, bool transportState = true);
    HostTransport transport;

    // Sets the output bus to the standard format of that rate and channel count and allocates.
    std::expected<void, Error> allocate(double sampleRate = 44100, std::uint32_t channels = 2);
    void deallocate();

    // One cycle of `frames` frames (buffers first filled with `fill`) with these events, in order.
    OSStatus render(AUAudioFrameCount frames, const std::vector<HostEvent>& events = {}, float fill = 0.5f);
    // `cycles` cycles of `frames`, each with the same events; the last status.
    OSStatus renderCycles(int cycles, AUAudioFrameCount frames, const std::vector<HostEvent>& events = {});

    // The last cycle's samples of a channel; its peak magnitude; whether all were finite.
    const std::vector<float>& channel(std::uint32_t index) const { return buffers_.at(index); }
    float peak(AUAudioFrameCount frames) const;
    // Render-thread allocations and releases of every cycle so far.
    std::uint64_t renderAllocations() const noexcept { return renderAllocations_; }
    std::uint64_t renderReleases() const noexcept { return renderReleases_; }

    std::optional<PropertyListDictionary> save() const { return unit_->fullState(); }
    void restore(const std::optional<PropertyListDictionary>& state) { unit_->setFullState(state); }

    // Moves the virtual clock on, running the timers and main-queue work falling due.
    void advance(double seconds) { clock_->advance(seconds); }

    // Drops the unit (the render block is kept, as a host may still hold it). Control thread.
    void releaseUnit();

private:
    std::optional<VirtualClock> ownClock_;
    VirtualClock* clock_;
    std::shared_ptr<VLAUv3ExtensionAudioUnit> unit_;
    AUInternalRenderBlock block_;
    std::vector<std::vector<float>> buffers_;
    std::vector<AURenderEvent> events_;
    double sampleTime_ = 0;
    std::uint64_t renderAllocations_ = 0;
    std::uint64_t renderReleases_ = 0;
};

} // namespace testkit
