#pragma once

#include "extension/AudioUnit/LatestValueSlots.hpp"
#include "extension/AudioUnit/VLAUv3ExtensionAudioUnit.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/NotificationRelay.hpp"
#include "app/presets/InstrumentPreset.hpp"
#include "app/presets/PresetsManager.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The instrument's Audio Unit: a private engine in offline manual rendering and a `Conductor`
// on it, the Conductor's parameter tree for hosts, the factory and current presets, the full
// state and the render block that plays the host's events, tempo and transport.
//
// Several units may live in one process: each renders and allocates its own engine, and
// `VLManager` points at a unit's engine only while that unit does its control work.
//
// Control-thread operations run on the thread that runs the main run loop. The render block
// runs on the host's render thread, where it allocates, locks, logs and waits for nothing:
// its notifications and prints travel the deferred queue.
class Kestro_AudioUnit : public VLAUv3ExtensionAudioUnit {
public:
    static constexpr AUAudioFrameCount kMaximumFramesToRender = 4096;
    static constexpr double kRestoreDelaySeconds = 0.5;
    static constexpr const char* kSavedStatePresetName = "AUv3 Saved State";
    static constexpr const char* kAppStatePresetKey = "appStatePreset";
    static constexpr const char* kLastLoadedPresetKey = "lastLoadedPreset";
    static constexpr const char* kSavedStatePresetDictKey = "savedStatePresetDict";
    // The numbers 0 to 10000 a sound selector takes, marked where the sound table holds a sound.
    using SoundNumbers = std::bitset<10001>;

    // The unit's description: instrument type 'aumu', subtype 'pxtn', manufacturer 'VeLr', flags 2.
    static const AudioComponentDescription& kestroComponentDescription();

    // Builds the unit (construction steps 1 to 13), or logs "Could not init audio unit" and
    // gives the platform's error. Control thread.
    static std::expected<std::shared_ptr<Kestro_AudioUnit>, Error> create(
        const AudioComponentDescription& description = kestroComponentDescription(),
        AudioComponentInstantiationOptions options = 0);
    // Registers the class under its description, so `AUAudioUnit::instantiate` makes it. Control thread.
    static void registerComponent();

    ~Kestro_AudioUnit() override;

    // Present for the unit's life. Control thread.
    const std::shared_ptr<AVAudioEngine>& engine() const noexcept { return engine_; }
    const std::shared_ptr<Conductor>& conductor() const noexcept { return conductor_; }
    const std::shared_ptr<PresetsManager>& presetsList() const noexcept { return presetsList_; }
    // The latest value the unit applied to each host parameter, however it came (host, screen,
    // preset, MIDI, restore), fed where the tree hands a value to the engine owner. Any thread.
    const std::shared_ptr<LatestValueSlots>& latestValues() const noexcept { return latestValues_; }

    // --- Presets (control thread) ---
    // Every preset of the presets manager's list, named and numbered by its position; anew each call.
    std::vector<AUAudioUnitPreset> factoryPresets() const override;
    // The Conductor's current preset as a new object (no name and number 0 without one).
    std::optional<AUAudioUnitPreset> currentPreset() const override;
    // Loads the first preset of that exact name; none or an unknown name does nothing.
    void setCurrentPreset(std::optional<AUAudioUnitPreset> preset) override;
    bool supportsUserPresets() const override { return false; }
    bool canProcessInPlace() const override { return true; }

    // --- State (Kestro_AudioUnit+State.cpp; control thread) ---
    // "appStatePreset" (the live values) and "lastLoadedPreset" (the current preset), each value
    // in the form a restore accepts (the indexes and sound numbers whole, every value in range).
    std::optional<PropertyListDictionary> fullState() const override;
    // Loads the saved current preset at once and applies the saved values half a second later.
    // A state with a mistyped entry or a value that is not finite, out of its range or (for a
    // whole-number parameter) fractional is refused with a logged error and changes nothing.
    void setFullState(const std::optional<PropertyListDictionary>& state) override;
    // The same, telling whether the state was taken (false: refused, nothing changed).
    bool restoreFullState(const PropertyListDictionary& state);
    // The deferred half of a restore: the preset's values, then it becomes current.
    void applyRestoredState(const InstrumentPreset& preset);

    // --- Host view (control thread) ---
    std::vector<AUParameterAddress> parametersForOverviewWithCount(std::int64_t count) const override;
    std::vector<std::size_t> supportedViewConfigurations(
        const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) const override;

    // --- Render resources (control thread) ---
    // Switches the engine to the output bus's format and starts it. A format the engine refuses
    // is reported, and until a later allocation succeeds every render is silent with an error.
    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;
    // Whether a sound selector's value names a sound of the sound table (read at construction).
    // Any thread: allocates nothing.
    bool isSoundNumber(float number) const noexcept;

    // Whether the last allocation's format was refused. Any thread.
    bool formatRefused() const noexcept { return formatRefused_.load(std::memory_order_acquire); }

    // --- Render (Kestro_AudioUnit+Render.cpp; render thread) ---
    // One render cycle: the events, the engine's frames, the host's tempo and transport. More
    // than 4096 frames, a refused format or a failed engine render give silence and an error.
    OSStatus renderBlockBody(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                             AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                             const AURenderEvent* realtimeEventListHead, AURenderPullInputBlock pullInputBlock) noexcept;
    // The same cycle for a caller inside a `platform::RenderThreadScope` already (an instrument
    // pulls no input).
    OSStatus renderCycle(const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount, AudioBufferList* outputData,
                         const AURenderEvent* realtimeEventListHead) noexcept;
    // Applies every event of the list, in order, before the cycle renders.
    void handleEvents(const AURenderEvent* firstEvent, const AudioTimeStamp& timestamp) noexcept;
    // One MIDI message, acting from the start of the cycle.
    void handleMIDIEvent(AUEventSampleTime eventSampleTime, const std::uint8_t (&data)[3],
                         const AudioTimeStamp& timestamp) noexcept;

protected:
    using VLAUv3ExtensionAudioUnit::VLAUv3ExtensionAudioUnit;
    std::expected<void, Error> initWithComponentDescription() override;

private:
    friend class AUAudioUnit;
    // The render block's way to its unit: cleared when the unit goes, so a later call is silent.
    struct RenderTarget {
        std::atomic<Kestro_AudioUnit*> unit{nullptr};
    };
    enum RelayName : std::uint8_t { kMIDIController, kNonMIDINoteEvent };

    std::expected<void, Error> build();
    void printComponentDescription() const;
    void offerBufferLength() const;
    // Seeds the slots with the tree's values and feeds them from the tree's value observer.
    void feedLatestValues();

    std::shared_ptr<AVAudioEngine> engine_;
    // The engine's render into a caller's buffer list, allocation-free; made once.
    AVAudioEngineManualRenderingBlock renderEngine_;
    std::shared_ptr<Conductor> conductor_;
    std::shared_ptr<PresetsManager> presetsList_;
    std::unique_ptr<NotificationRelay> relay_;
    std::shared_ptr<RenderTarget> renderTarget_ = std::make_shared<RenderTarget>();
    std::shared_ptr<LatestValueSlots> latestValues_ = std::make_shared<LatestValueSlots>();
    std::atomic<bool> formatRefused_{false};
    std::shared_ptr<const SoundNumbers> soundNumbers_ = std::make_shared<SoundNumbers>();
};

// Sets `VLManager`'s engine to a unit's for its lifetime, then restores the one before. Control thread.
class KestroEngineScope {
public:
    explicit KestroEngineScope(const std::shared_ptr<AVAudioEngine>& engine);
    ~KestroEngineScope();
    KestroEngineScope(const KestroEngineScope&) = delete;
    KestroEngineScope& operator=(const KestroEngineScope&) = delete;

private:
    std::shared_ptr<AVAudioEngine> previous_;
};
