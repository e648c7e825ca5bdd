/*
 * Brings up the audio engine, its conductor and the saved settings in stages. loadView stops and
 * configures the engine, obtains the conductor, starts the engine with it and queues the delayed
 * set-up on the main queue. prepareFirstAppearance then loads the settings and hands a preset to
 * that same conductor, so it belongs after loadView. The conductor is shared by both stages and by
 * the settings controller.
 */
#include "app/Shell/StartUpSequence.hpp"

#include "app/Audio/Conductor.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/DispatchQueue.hpp"

std::shared_ptr<StartUpSequence> StartUpSequence::create(std::shared_ptr<PresetsManager> presets,
                                                         SettingsStore& settings) {
    // The constructor is private, so std::make_shared cannot reach it; the shared_ptr made here is
    // what lets loadView call shared_from_this.
    return std::shared_ptr<StartUpSequence>(new StartUpSequence(std::move(presets), settings));
}

StartUpSequence::StartUpSequence(std::shared_ptr<PresetsManager> presets, SettingsStore& settings)
    : delayedSetUp([](Conductor& conductor) {
          conductor.addSystemObservers();
          conductor.setUpTempoSession();
      }),
      presetsList_(std::move(presets)), settingsController_(settings) {}

void StartUpSequence::prepareEngine() {
    // The engine is stopped before the sample rate changes, so the new rate is never set on a
    // running engine; the result of the stop is ignored.
    if (VLManager::engine()->isRunning()) (void)VLManager::stop();
    VLSettings::setSampleRate(VLManager::deviceSampleRate());
}

std::expected<void, Error> StartUpSequence::startEngine(Conductor& conductor,
                                                        const std::shared_ptr<VLMIDIListener>& listener) {
    VLManager::setOutput(conductor.instrument->lastNode());
    conductor.setPlaybackCategory();
    // The result is kept rather than acted on here: the MIDI listeners are attached even when the
    // engine fails to start, and the caller gets the error at the end.
    auto started = VLManager::start();
    if (listener) conductor.midi->addListener(listener);
    conductor.midi->addListener(conductor.shared_from_this());
    // The sources present now; later ones arrive with the set-up changes.
    conductor.receivedMIDISetupChange();
    return started;
}

std::expected<void, Error> StartUpSequence::loadView() {
    prepareEngine();
    // A conductor handed over earlier, or made by an earlier load, is kept.
    if (!conductor_) conductor_ = Conductor::create(Deliverable::standalone);
    settingsController_.conductor = conductor_;
    auto started = startEngine(*conductor_, nullptr);

    // The delayed set-up keeps the sequence alive, as the root screen's does.
    auto self = shared_from_this();
    // Both members are read when the block runs, so a conductor or a delayedSetUp replaced within
    // the two seconds is the one used, and an empty delayedSetUp is skipped.
    DispatchQueue::main()->asyncAfter(kDelayedSetUpSeconds, [self] {
        if (self->conductor_ && self->delayedSetUp) self->delayedSetUp(*self->conductor_);
    });
    return started;
}

void StartUpSequence::prepareFirstAppearance() {
    if (isLoaded_) return;
    settingsController_.loadOrCreateSettings();
    // Without a conductor no preset is loaded, yet the appearance still counts as done and is not
    // repeated.
    if (conductor_) {
        const auto settings = settingsController_.appSettings();
        if (auto preset = presetToRestore(presetsList_->allPresets(), settings->currentPresetUID))
            conductor_->loadPreset(*preset);
    }
    isLoaded_ = true;
}

std::optional<InstrumentPreset> StartUpSequence::presetToRestore(const std::vector<InstrumentPreset>& presets,
                                                                 const std::string& currentPresetUID) {
    // Two passes, so that a matching uid anywhere in the list beats position 0. With A at position
    // 0 and B at position 3, the uid of B gives B, and an unknown uid gives A.
    for (const auto& preset : presets)
        if (preset.uid == currentPresetUID) return preset;
    for (const auto& preset : presets)
        if (preset.position == 0) return preset;
    return std::nullopt;
}
