// Preset application and layer sound loading: timed steps on the main queue, each holding the
// engine owner weakly, every value set through the parameter tree.

#include "app/Audio/Conductor.hpp"
#include "app/Audio/FreshParameterValue.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "app/presets/AssetsBundle.hpp"

#include "platform/foundation/DispatchQueue.hpp"

#include <filesystem>

namespace {

constexpr const char* kSavedStatePresetName = "AUv3 Saved State";

// The folder of the sample instruments inside the assets bundle, looked up once per process.
const std::optional<std::string>& samplerInstrumentsFolder() {
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        const auto bundle = bundleFolder(kAssetsBundleIdentifier);
        if (!bundle) return std::nullopt;
        const auto path = *bundle / "Sounds" / "Sampler Instruments";
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
        return path.string();
    }();
    return folder;
}

} // namespace

std::shared_ptr<SFZCollectionFromDB> Conductor::loadSoundDatabase() const {
    const auto& folder = samplerInstrumentsFolder();
    if (!folder) return nullptr;
    return SFZCollectionFromDB::create(kAssetsBundleIdentifier, *folder, "Sounds/Kestro-SFZDB.tsv");
}

void Conductor::loadDefaultSounds() {
    if (const auto sounds = loadSoundDatabase())
        if (const auto sound = sounds->firstSFZ(206)) loadLayer1Sound(*sound);
    if (const auto sounds = loadSoundDatabase())
        if (const auto sound = sounds->firstSFZ(74)) loadLayer2Sound(*sound);
    setHostValue(BaseParameter::layer1OscMode, freshParameterValue(BaseParameter::layer1OscMode));
    setHostValue(BaseParameter::layer2OscMode, freshParameterValue(BaseParameter::layer2OscMode));
}

void Conductor::loadLayer1Sound(const SFZDefinition& sound) { scheduleLayerSound(1, sound); }

void Conductor::loadLayer2Sound(const SFZDefinition& sound) { scheduleLayerSound(2, sound); }

// Each change's later step is scheduled by its silencing step, so it never runs before it: the
// main loop may find a timer due before a block queued ahead of it (a pass whose work outlasts
// the delay fires the timers due by its end before the blocks that work queued).
void Conductor::scheduleLayerSound(int layer, const SFZDefinition& sound) {
    std::weak_ptr<Conductor> weak = weak_from_this();
    const auto number = static_cast<float>(sound.id);
    DispatchQueue::main()->async([weak, layer, number] {
        auto self = weak.lock();
        if (!self) return;
        self->isPresetLoaded = false;
        (layer == 1 ? self->instrument->core->sampler1 : self->instrument->core->sampler2)->stopAllVoices();
        const std::uint64_t change = ++self->layerSoundChanges_[layer - 1];
        DispatchQueue::main()->asyncAfter(kSoundLoadDelaySeconds, [weak, layer, number, change] {
            auto self = weak.lock();
            // A later change brings the layer's sound and plays it.
            if (!self || self->layerSoundChanges_[layer - 1] != change) return;
            self->setHostValue(layer == 1 ? BaseParameter::layer1Sound : BaseParameter::layer2Sound, number);
            self->isPresetLoaded = true;
        });
    });
}

void Conductor::loadPreset(const InstrumentPreset& preset) {
    const OrbelSequencer& seq = instrument->seq;
    oldSeq.isRunning = seq.isRunning;
    oldSeq.steps = seq.steps;
    oldSeq.gate = seq.gate;
    oldSeq.division = seq.division;
    oldSeq.destination = seq.destination;
    oldSeq.isStepOn = seq.isStepOn;
    oldSeq.stepOffset = seq.stepOffset;
    std::weak_ptr<Conductor> weak = weak_from_this();
    DispatchQueue::main()->async([weak, preset] {
        auto self = weak.lock();
        if (!self) return;
        const auto& core = self->instrument->core;
        self->instrument->masterAttenuator->setVolume(0.01);
        core->sampler1->stopAllVoices();
        core->sampler2->stopAllVoices();
        core->stopAllNotes();
        self->isPresetLoaded = false;
        core->isPresetLoaded = false;
        // The preset's sounds win over the sound loads still waiting.
        for (auto& changes : self->layerSoundChanges_) ++changes;
        DispatchQueue::main()->asyncAfter(kPresetApplyDelaySeconds, [weak, preset] {
            auto self = weak.lock();
            if (!self) return;
            self->applyPresetParameters(preset);
            self->postPresetLoaded(preset);
            self->isPresetLoaded = true;
            self->instrument->core->isPresetLoaded = true;
            self->instrument->core->stopAllLayerNotes(1);
        });
    });
}

void Conductor::applyPresetParameters(const InstrumentPreset& preset) {
    // The preset's values arrive as into a fresh instrument, both LFOs off until its own
    // switches turn them on: an LFO of the sound before that is still on would write its
    // base value into its destination and take the preset's value of it away.
    LFOData& lfo = instrument->lfoData;
    lfo.isLFO1Enabled = false;
    lfo.isLFO2Enabled = false;
    std::optional<float> statedLFO1Base;
    for (const auto& parameter : allParameters_) {
        if (!parameter) continue;
        const std::string identifier = parameter->identifier();
        // A value the preset does not give is the one a new instrument holds.
        float value = freshParameterValue(parameter->baseParameter);
        for (const auto& pair : preset.parameterValues)
            if (pair && pair->identifier == identifier) {
                value = pair->value;
                if (parameter->baseParameter == BaseParameter::lfo1Dest1BaseValue) statedLFO1Base = value;
                break;
            }
        if (parameter->baseParameter == BaseParameter::delayEnable && value > 0) instrument->delay->effect()->clear();
        if (parameter->baseParameter == BaseParameter::mainVolume) {
            // The volume comes last; the step holds the parameter itself, not the owner.
            std::shared_ptr<AUParameter> param = parameter->param;
            DispatchQueue::main()->asyncAfter(kMainVolumeDelaySeconds, [param, value] { param->setValue(value); });
            continue;
        }
        parameter->param->setValue(value);
    }
    // Turning LFO1 on took its base value from its destination. A base value the preset
    // states (a saved sound states every value) stands, and the destination follows it.
    if (statedLFO1Base && lfo.isLFO1Enabled) setHostValue(BaseParameter::lfo1Dest1BaseValue, *statedLFO1Base);
}

void Conductor::postPresetLoaded(const InstrumentPreset& preset) {
    if (preset.name != kSavedStatePresetName) currentPreset = preset;
    LocalNotificationCenter::shared().center()->post(NotificationName::presetLoaded, std::any(instrument->uid),
                                                     {{"preset", currentPreset ? *currentPreset : preset}});
}
