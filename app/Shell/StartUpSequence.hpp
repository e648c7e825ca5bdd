#pragma once

#include "app/Shell/RootScreen.hpp"

#include "app/presets/PresetsManager.hpp"
#include "app/presets/SettingsController.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "platform/foundation/Error.hpp"

#include <expected>
#include <functional>
#include <memory>

// The standalone program's start-up as its root screen runs it, without any view: loading makes
// the engine owner, routes it to the engine's output, starts the engine and listens to MIDI;
// two seconds later the delayed set-up registers the system observers and builds the tempo
// session; the first appearance reads "settings.json" (or writes the defaults) and applies it,
// then restores the last preset. It answers for the root screen: its engine owner, and no
// panels, so the panel requests do nothing. Main thread.
class StartUpSequence : public RootScreen, public std::enable_shared_from_this<StartUpSequence> {
public:
    static constexpr double kDelayedSetUpSeconds = 2.0;

    // The delayed set-up's work on the engine owner.
    using SetUpStep = std::function<void(Conductor&)>;

    static std::shared_ptr<StartUpSequence> create(std::shared_ptr<PresetsManager> presets = PresetsManager::shared(),
                                                   SettingsStore& settings = SettingsStore::shared());

    std::shared_ptr<Conductor> conductor() const override { return conductor_; }
    void showChildPanel(ChildView) override {}
    void showAboutMePage() override {}

    // Run at the delayed set-up; by default the owner's system observers, then its tempo session.
    SetUpStep delayedSetUp;

    // Loading: a running engine is stopped, the framework takes the device's sample rate, the
    // engine owner is made (unless one was handed over), becomes the engine's output, the session
    // category becomes playback, the engine starts and the owner listens to its MIDI object and
    // opens every source there is. The delayed set-up is queued. Returns the engine's start.
    std::expected<void, Error> loadView();

    // The two halves of loading's engine start, shared with the root screen. Before the engine
    // owner is made: a running engine is stopped and the framework takes the device's sample
    // rate. Then `conductor` becomes the engine's output, the
    // session category becomes playback, the engine starts, and `listener` (when given) and then
    // the owner listen to its MIDI object, which opens every source there is.
    static void prepareEngine();
    static std::expected<void, Error> startEngine(Conductor& conductor, const std::shared_ptr<VLMIDIListener>& listener);

    // The first appearance (once): the settings read or written and applied, then the preset
    // whose uid the settings keep, else the first at position 0, is loaded.
    void prepareFirstAppearance();

    // The preset the first appearance restores, or none. Pure over its arguments.
    static std::optional<InstrumentPreset> presetToRestore(const std::vector<InstrumentPreset>& presets,
                                                           const std::string& currentPresetUID);

    const SettingsController& settingsController() const noexcept { return settingsController_; }
    bool isLoaded() const noexcept { return isLoaded_; }

    // An engine owner made elsewhere (tests); loading then makes none.
    void setConductor(std::shared_ptr<Conductor> conductor) { conductor_ = std::move(conductor); }

private:
    StartUpSequence(std::shared_ptr<PresetsManager> presets, SettingsStore& settings);

    std::shared_ptr<PresetsManager> presetsList_;
    SettingsController settingsController_;
    std::shared_ptr<Conductor> conductor_;
    bool isLoaded_ = false;
};
