/*
 * Builds the instrument's unit, connects it to the host and takes it down again. Both create and
 * the registered factory go through make, and initWithComponentDescription then runs build, which
 * sets up a private engine, a Conductor and a relay, the parameter tree and finally the render
 * block. The engine pointer in VLManager is shared by the whole process, so work that depends on
 * it runs inside a KestroEngineScope. allocateRenderResources later moves the engine to the host's
 * format and sets or clears the refusal flag that each render cycle reads. Parameter values are
 * mirrored into slots that other threads can read.
 */
#include "extension/AudioUnit/Kestro_AudioUnit.hpp"

#include "extension/AudioUnit/FourCCString.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void printLine(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void deboog(const std::string& message) { printLine("deboog: " + message); }

} // namespace

// --- The engine scope ------------------------------------------------------------

KestroEngineScope::KestroEngineScope(const std::shared_ptr<AVAudioEngine>& engine) : previous_(VLManager::engine()) {
    // The engine in force was already saved by the initialiser above, so scopes can nest, provided
    // they end in reverse order.
    VLManager::setEngine(engine);
}

KestroEngineScope::~KestroEngineScope() { VLManager::setEngine(std::move(previous_)); }

// --- Construction ------------------------------------------------------------------

const AudioComponentDescription& Kestro_AudioUnit::kestroComponentDescription() {
    static const AudioComponentDescription description{platform::fourCharCode("aumu"), platform::fourCharCode("pxtn"),
                                                       platform::fourCharCode("VeLr"), kAudioComponentFlag_SandboxSafe,
                                                       0};
    return description;
}

std::expected<std::shared_ptr<Kestro_AudioUnit>, Error> Kestro_AudioUnit::create(
    const AudioComponentDescription& description, AudioComponentInstantiationOptions options) {
    auto made = AUAudioUnit::make<Kestro_AudioUnit>(description, options);
    if (!made) return std::unexpected(made.error());
    return std::static_pointer_cast<Kestro_AudioUnit>(*made);
}

void Kestro_AudioUnit::registerComponent() {
    AUAudioUnit::registerSubclass(
        [](const AudioComponentDescription& description, AudioComponentInstantiationOptions options) {
            // The same factory call that create uses, so a unit made by a host is built in exactly
            // the same way.
            return AUAudioUnit::make<Kestro_AudioUnit>(description, options);
        },
        kestroComponentDescription(), "Primara: Pixtorn", 1);
}

namespace {

bool namesSound(const Kestro_AudioUnit::SoundNumbers& numbers, float number) noexcept {
    // The negated comparison also turns away NaN. The tests come before the cast, which is
    // undefined for a float out of range: 10000 is looked up, while 10001 and 12.5 are refused.
    if (!(number >= 0.0f) || number >= static_cast<float>(numbers.size()) || std::trunc(number) != number) return false;
    return numbers.test(static_cast<std::size_t>(number));
}

} // namespace

std::expected<void, Error> Kestro_AudioUnit::initWithComponentDescription() {
    // build() calls the base class's initialiser itself, partway through, so a failure at any of
    // its steps leaves through this one logged exit.
    auto built = build();
    if (!built) {
        VLLog(std::string("Could not init audio unit"));
        // Nothing of the unit survives: the render block is already cleared by the destructor.
        return built;
    }
    printComponentDescription();
    return {};
}

// The order matters: each step uses what the earlier ones made, and the render block is installed
// last, when the unit is complete. An early return leaves later members unset, which the
// destructor has to cope with.
std::expected<void, Error> Kestro_AudioUnit::build() {
    presetsList_ = PresetsManager::shared();
    deboog("AU Init");
    // A first value from the audio session; allocateRenderResources replaces it with the rate of
    // the host's format.
    VLSettings::setSampleRate(AVAudioSession::sharedInstance()->sampleRate());
    VLSettings::setDisableAVAudioSessionCategoryManagement(true);
    engine_ = std::make_shared<AVAudioEngine>();
    // Opened before the Conductor is created, so that the Conductor and the VLManager calls below
    // work on this unit's engine.
    KestroEngineScope scope(engine_);
    conductor_ = Conductor::create(Deliverable::plugIn);
    relay_ = std::make_unique<NotificationRelay>(
        LocalNotificationCenter::shared().center(), std::any(conductor_),
        std::vector<std::string>{NotificationName::midiController, "deboog: non midi note event"},
        [](const NotificationRelay::Entry& entry) {
            // The one refusal the render block defers: an event of a type it does not know.
            if (entry.work == NotificationRelay::Work::refusedValue)
                VLLog("Error: ignored a host render event of the unknown type " + std::to_string(entry.byte));
        });
    VLManager::setOutput(conductor_->instrument->lastNode());
    if (auto manual = engine_->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline,
                                                         VLSettings::audioFormat(), kMaximumFramesToRender);
        !manual)
        return std::unexpected(manual.error());
    // Fetched once manual rendering is enabled, and kept: allocateRenderResources changes the
    // engine's format but does not fetch the block again.
    renderEngine_ = engine_->manualRenderingBlock();
    (void)VLManager::start();
    if (auto base = VLAUv3ExtensionAudioUnit::initWithComponentDescription(); !base) return base;
    if (auto buses = setOutputBusArrays(); !buses) return buses;
    setParameterTree(conductor_->parameterTree);
    auto numbers = std::make_shared<SoundNumbers>();
    if (const auto database = conductor_->loadSoundDatabase())
        for (const auto& sound : database->sfzs())
            if (sound.id >= 0 && sound.id < static_cast<std::int64_t>(numbers->size()))
                numbers->set(static_cast<std::size_t>(sound.id));
    // Must come before feedLatestValues, whose observer copies this pointer; a set stored later
    // would not reach it.
    soundNumbers_ = std::move(numbers);
    feedLatestValues();
    // Publishes the finished unit; the release pairs with the acquire load in the block, so a
    // render thread that sees the pointer also sees everything built before it.
    renderTarget_->unit.store(this, std::memory_order_release);
    // The block holds the shared target and not the unit, so a host may keep and call it after the
    // unit is gone.
    setInternalRenderBlock([target = renderTarget_](AudioUnitRenderActionFlags* actionFlags,
                                                    const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                                    std::int64_t outputBusNumber, AudioBufferList* outputData,
                                                    const AURenderEvent* events, AURenderPullInputBlock pull) {
        Kestro_AudioUnit* unit = target->unit.load(std::memory_order_acquire);
        if (!unit) {
            if (outputData) outputData->clear(std::min(frameCount, outputData->frameCapacity()));
            return OSStatus{1};
        }
        return unit->renderBlockBody(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events, pull);
    });
    return {};
}

void Kestro_AudioUnit::feedLatestValues() {
    const auto& tree = conductor_->parameterTree;
    // Seeded before the observer is installed, so the slots hold the tree's starting values even
    // for parameters that are never changed. Parameters without a slot are passed over.
    for (const auto& parameter : conductor_->allParameters())
        if (const auto position = LatestValueSlots::positionOf(parameter->param->address()))
            latestValues_->seed(*position, parameter->param->value());
    // The engine owner's observer runs first; a value it refuses (not finite) is not applied.
    tree->setImplementorValueObserver(
        [applies = tree->implementorValueObserver(), slots = latestValues_, sounds = soundNumbers_](
            AUParameter& parameter, AUValue value) {
            // Replacing the observer would cut the Conductor off from the tree, so the earlier one
            // is kept inside the new one and called for every value, including those the slots do
            // not take.
            if (applies) applies(parameter, value);
            if (!std::isfinite(value)) return;
            // A number that names no sound leaves the sound in force, and the slot with it.
            if ((parameter.address() == static_cast<AUParameterAddress>(rawValue(BaseParameter::layer1Sound)) ||
                 parameter.address() == static_cast<AUParameterAddress>(rawValue(BaseParameter::layer2Sound))) &&
                !namesSound(*sounds, value))
                return;
            // Reached only by values that count as applied: a selector set to 12.5 or to an unused
            // number has already returned, and its slot keeps the last real sound.
            if (const auto position = LatestValueSlots::positionOf(parameter.address())) slots->store(*position, value);
        });
}

bool Kestro_AudioUnit::isSoundNumber(float number) const noexcept { return namesSound(*soundNumbers_, number); }

Kestro_AudioUnit::~Kestro_AudioUnit() {
    // Comes first, so that a render call starting from now on finds no unit and gives silence
    // while the rest is taken down.
    renderTarget_->unit.store(nullptr, std::memory_order_release);
    // The relay was given a shared pointer to the Conductor, so it goes before conductor_ is
    // released below.
    relay_.reset();
    // The engine is made inside build(), so it can be null when construction never got that far;
    // there is then no Conductor to release either.
    if (!engine_) return;
    KestroEngineScope scope(engine_);
    engine_->stop();
    // Released by hand while the scope is open. Left to the automatic member destruction, the
    // Conductor would be let go after VLManager has been given back its previous engine.
    conductor_.reset();
}

void Kestro_AudioUnit::printComponentDescription() const {
    const AudioComponentDescription& d = componentDescription();
    std::printf("\nProcess Name: %s PID: %d\n\n", program_invocation_short_name, static_cast<int>(::getpid()));
    // The flags are padded to ten characters with the prefix counted, so 2 prints as 0x00000002.
    std::printf("Pellam_Mk_IDemo (\n          type: %s\n       subtype: %s\n  manufacturer: %s\n         flags: %#010x\n)\n",
                fourCCString(d.componentType).c_str(), fourCCString(d.componentSubType).c_str(),
                fourCCString(d.componentManufacturer).c_str(), d.componentFlags);
    std::fflush(stdout);
}

// --- Presets -----------------------------------------------------------------------

std::vector<AUAudioUnitPreset> Kestro_AudioUnit::factoryPresets() const {
    std::vector<AUAudioUnitPreset> list;
    // The number is the preset's own position, not its index in this list.
    for (const auto& preset : presetsList_->allPresets()) list.push_back({preset.name, preset.position});
    return list;
}

std::optional<AUAudioUnitPreset> Kestro_AudioUnit::currentPreset() const {
    AUAudioUnitPreset preset;
    if (const auto& current = conductor_->currentPreset) preset = {current->name, current->position};
    return preset;
}

void Kestro_AudioUnit::setCurrentPreset(std::optional<AUAudioUnitPreset> preset) {
    if (!preset) return;
    for (const auto& candidate : presetsList_->allPresets())
        if (candidate.name == preset->name) {
            KestroEngineScope scope(engine_);
            conductor_->loadPreset(candidate);
            return;
        }
}

// --- Host view ---------------------------------------------------------------------

std::vector<AUParameterAddress> Kestro_AudioUnit::parametersForOverviewWithCount(std::int64_t count) const {
    deboog("Host wants the best " + std::to_string(count) + " parameters");
    // The numbers are parameter addresses, so renumbering the parameters means changing these
    // lists. Each list is as long as the count asked for, and other counts are left to the base
    // class.
    switch (count) {
    case 1: return {7};
    case 3: return {0, 16, 59};
    case 4: return {7, 8, 0, 16};
    case 8: return {7, 8, 0, 16, 1, 3, 59, 35};
    default: return VLAUv3ExtensionAudioUnit::parametersForOverviewWithCount(count);
    }
}

std::vector<std::size_t> Kestro_AudioUnit::supportedViewConfigurations(
    const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) const {
    for (const auto& configuration : availableViewConfigurations) {
        char width[64], height[64];
        // %g drops needless zeros, so 1024.0 is logged as 1024; 64 characters are ample for any
        // double in this form.
        std::snprintf(width, sizeof width, "%g", configuration.width);
        std::snprintf(height, sizeof height, "%g", configuration.height);
        printLine(std::string("width ") + width);
        printLine(std::string("height ") + height);
        printLine(std::string("has controller ") + (configuration.hostHasController ? "true" : "false"));
        printLine("");
    }
    // The loop only logs what the host offers; the choice itself is the base class's.
    return VLAUv3ExtensionAudioUnit::supportedViewConfigurations(availableViewConfigurations);
}

// --- Render resources ----------------------------------------------------------------

void Kestro_AudioUnit::offerBufferLength() const {
    const auto session = AVAudioSession::sharedInstance();
    // Duration times rate seldom gives a whole number, hence the rounding: 48000 Hz times 0.010667
    // s is 512.016, taken as 512.
    const double frames = std::round(session->sampleRate() * session->ioBufferDuration());
    // Written as a negation so that NaN is refused too, which also keeps the cast below within
    // range.
    if (!(frames >= 32 && frames <= 4096)) return;
    const auto count = static_cast<std::uint32_t>(frames);
    // Only powers of two can be expressed, because the setting's raw value is the exponent: 512
    // gives 9, while 441 frames leave the setting as it was.
    if (!std::has_single_bit(count)) return;
    if (const auto length = VLSettings::BufferLength::fromRawValue(std::countr_zero(count)))
        VLSettings::setBufferLength(*length);
}

std::expected<void, Error> Kestro_AudioUnit::allocateRenderResources() {
    KestroEngineScope scope(engine_);
    const AVAudioFormat format = outputBus()->format();
    // The engine has to be stopped before its manual rendering format can be changed.
    engine_->stop();
    if (auto manual = engine_->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format,
                                                         kMaximumFramesToRender);
        !manual) {
        // From here each render cycle returns silence and formatNotSupported, before touching its
        // events or the engine, until an allocation succeeds.
        formatRefused_.store(true, std::memory_order_release);
        VLLog(std::string("Error: the engine refused the host's format: ") + manual.error().localizedDescription());
        return std::unexpected(manual.error());
    }
    VLSettings::setDisableAVAudioSessionCategoryManagement(true);
    offerBufferLength();
    // The settings are brought in line with the host's format before VLManager starts, replacing
    // the rate that build() took from the session.
    VLSettings::setSampleRate(format.sampleRate());
    (void)VLManager::start();
    // Starts the engine directly when the VLManager call above has not left it running.
    if (!engine_->isRunning()) (void)engine_->start();
    if (auto base = VLAUv3ExtensionAudioUnit::allocateRenderResources(); !base) {
        formatRefused_.store(true, std::memory_order_release);
        VLLog(std::string("Error: the unit refused the host's format: ") + base.error().localizedDescription());
        return base;
    }
    captureHostBlocks();
    // Cleared last, after the host blocks are captured, so a render thread that sees the flag down
    // also sees the finished setup; the release pairs with the acquire in formatRefused().
    formatRefused_.store(false, std::memory_order_release);
    return {};
}

void Kestro_AudioUnit::deallocateRenderResources() {
    engine_->stop();
    VLAUv3ExtensionAudioUnit::deallocateRenderResources();
    // Undoes captureHostBlocks once the engine and the base class have stopped; the next
    // allocation captures the blocks anew.
    dropHostBlocks();
}
