#pragma once

#include "app/Audio/HostParameterOrder.hpp"
#include "extension/LV2/ControlThread.hpp"
#include "extension/LV2/EditorAccess.hpp"
#include "extension/LV2/HostPosition.hpp"

#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AudioUnitViewController;
class Kestro_AudioUnit;
class LatestValueSlots;
class PixtornEditor;
class Timer;

// One instance of the plug-in inside an LV2 host: the instrument's Audio Unit, made by its view
// controller and driven from the host's ports, and at most one open editor. Instantiation,
// state, preset and editor calls do their work on the shared control thread and wait for it;
// `run` is the unit's render block on the host's thread.
class PixtornLV2 {
public:
    // Port indexes: the parameter ports in tree order, then the events, the two outputs and
    // the latency, last so that the others keep the indexes earlier sessions know.
    static constexpr std::uint32_t kEventsPort = kHostParameterCount;
    static constexpr std::uint32_t kLeftPort = kEventsPort + 1;
    static constexpr std::uint32_t kRightPort = kEventsPort + 2;
    static constexpr std::uint32_t kLatencyPort = kEventsPort + 3;
    static constexpr std::uint32_t kPortCount = kEventsPort + 4;
    // The unit renders at most this many frames a call; longer blocks render in chunks.
    static constexpr std::uint32_t kChunkFrames = 4096;
    // Events one chunk can carry besides the parameter changes; later ones are dropped.
    static constexpr std::size_t kMaxMIDIEvents = 1024;
    // How much of an event sequence handed less aligned than its events need is copied to be
    // read; events past it are dropped whole.
    static constexpr std::size_t kAlignedEventBytes = 1 << 16;

    // The instance, or null (logged) when the host lacks the URID map or the unit cannot be
    // made. Host's instantiation thread.
    static std::unique_ptr<PixtornLV2> create(double sampleRate, const LV2_Feature* const* features);
    ~PixtornLV2();

    PixtornLV2(const PixtornLV2&) = delete;
    PixtornLV2& operator=(const PixtornLV2&) = delete;

    // Host's audio class: connects a port; any index past the last is ignored.
    void connectPort(std::uint32_t port, void* data) noexcept;
    // Renders `frames` frames. Allocates, locks, logs and waits for nothing.
    void run(std::uint32_t frames) noexcept;

    // The state interface. Host's instantiation class, never during `run`.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The editor in a new child window of `parent`; null (logged) when one is open already or
    // the window cannot be made. Host's UI thread.
    std::shared_ptr<PixtornEditor> openEditor(std::uint32_t parent, LV2UI_Write_Function write,
                                              LV2UI_Controller controller);
    // The private interface the plug-in's UI object finds through data access.
    static const PixtornEditorAccess& editorAccess() noexcept;

private:
    struct URIDs {
        LV2_URID atomString = 0, atomObject = 0, atomBlank = 0, atomInt = 0, atomLong = 0, atomFloat = 0,
                 atomDouble = 0, midiEvent = 0, timePosition = 0, timeBeat = 0, timeBar = 0, timeBarBeat = 0,
                 timeBeatsPerBar = 0, timeBeatsPerMinute = 0, timeSpeed = 0, fullState = 0, presetName = 0;
    };

    PixtornLV2(double sampleRate, const LV2_URID_Map* map, const LV2_URID_Unmap* unmap);
    bool makeUnit();
    // Takes the tree's values as the ports' last seen values, so a port the host holds at
    // another value reaches the unit on the first `run`. Control thread.
    void takeTreeValuesAsSeen();
    // Runs the main loop until `firstDelay` and then `settleDelay` have passed, so that work the
    // unit scheduled within the first has run. Control thread.
    void waitForDeferredWork(double firstDelay);
    // Logs what `run` counted and could not log itself. Control thread.
    void reportIgnoredEvents();

    // Render-thread helpers.
    std::size_t collectParameterEvents() noexcept;
    const LV2_Atom_Sequence* alignedEvents() noexcept;
    void takePosition(const LV2_Atom_Object* object) noexcept;
    std::optional<double> numberOf(const LV2_Atom* atom) const noexcept;

    const double sampleRate_;
    const LV2_URID_Unmap* unmap_;
    URIDs urids_;
    std::shared_ptr<ControlThread> control_;
    std::shared_ptr<AudioUnitViewController> viewController_;
    std::shared_ptr<Kestro_AudioUnit> unit_;
    // The unit's slots, read by `run` to tell the host's echo from a change.
    LatestValueSlots* latestValues_ = nullptr;
    // Only an open editor is held here; a closed one lives as long as its UI's shell.
    std::weak_ptr<PixtornEditor> editor_;
    std::shared_ptr<Timer> reportTimer_;

    std::array<const float*, kHostParameterCount> controls_{};
    std::array<float, kHostParameterCount> lastSeen_{};
    // The first control port's value when every control port's value follows it in port
    // order, else null.
    const float* contiguousControls_ = nullptr;
    const LV2_Atom_Sequence* events_ = nullptr;
    std::array<float*, 2> outputs_{};
    // The outputs as the unit takes them, filled in for each chunk.
    AudioBufferList buffers_;
    // The latency port, and the frames `run` writes to it: the instrument's delay at the
    // instance's rate, taken once the unit is made (nothing changes it later).
    float* latency_ = nullptr;
    float latencyFrames_ = 0.0f;
    // Where `alignedEvents` copies a sequence the host hands less aligned than its events need.
    std::vector<std::uint64_t> alignedCopy_ = std::vector<std::uint64_t>(kAlignedEventBytes / sizeof(std::uint64_t));

    HostPosition position_;
    AudioTimeStamp timestamp_{};
    // Set by a restore; the next `run` takes the ports' values as seen without events.
    std::atomic<bool> portsSeenAfterRestore_{false};
    std::atomic<std::uint32_t> ignoredEvents_{0};
    // Port values that are no finite number, which the unit never sees.
    std::atomic<std::uint32_t> refusedPortValues_{0};
    std::uint32_t reportedRefused_ = 0;
    // Sound numbers that name no sound: how many, and the last as its port index (high 16 bits)
    // and number (low 16 bits).
    std::atomic<std::uint32_t> refusedSounds_{0};
    std::atomic<std::uint32_t> refusedSound_{0};
    std::uint32_t reportedSounds_ = 0;
    std::atomic<LV2_URID> lastIgnoredType_{0};
    std::uint32_t reportedIgnored_ = 0;

    // Last, past the fields every block reads: most blocks touch none of these records.
    std::array<AURenderEvent, kHostParameterCount + kMaxMIDIEvents> eventStorage_{};
    // The port of each parameter event of the first chunk, in event order.
    std::array<std::uint8_t, kHostParameterCount> portsChanged_{};
};
