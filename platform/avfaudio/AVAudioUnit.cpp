/*
 * Hosts an audio unit as an engine node. Instantiation uses a class registered in the process if
 * there is one, otherwise asks the installed-unit provider, and hands a node or an error to the
 * completion. From then on the node forwards to its unit: allocation gives bus 0 on each side its
 * format and sets the frame limit, and each render cycle becomes one call of the unit's render
 * with a function that pulls input from the cycle. The provider is process-wide state behind a
 * mutex.
 */
#include "platform/avfaudio/AVAudioUnit.hpp"

#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"

#include "platform/foundation/DispatchQueue.hpp"

#include <cstring>
#include <mutex>

namespace {

// The mutex guards the provider, which one thread may replace while another is asking it for a
// maker.
struct InstalledProvider {
    std::mutex mutex;
    std::function<std::optional<AVAudioUnit::InstalledUnitMaker>(const AudioComponentDescription&)> provider;
};

// A function-local static is built at first use, under the language's own locking, so it does not
// depend on the order in which global objects are initialised.
InstalledProvider& installedProvider() {
    static InstalledProvider instance;
    return instance;
}

// The worker on which installed units are made and their completions run.
DispatchQueue& installedUnitQueue() {
    // Never deleted, so no destructor runs at process exit while a job is still queued or running.
    static DispatchQueue* queue = new DispatchQueue("AVAudioUnit.installedUnits"); // lives for the process
    return *queue;
}

} // namespace

void AVAudioUnit::setInstalledUnitProvider(
    std::function<std::optional<InstalledUnitMaker>(const AudioComponentDescription&)> provider) {
    auto& p = installedProvider();
    std::lock_guard lock(p.mutex);
    p.provider = std::move(provider);
}

void AVAudioUnit::instantiate(
    const AudioComponentDescription& description, AudioComponentInstantiationOptions options,
    const std::function<void(std::shared_ptr<AVAudioUnit>, std::optional<Error>)>& completion) {
    // The completion may run after this call returns (a deferred instantiation): it holds copies.
    const bool instrument = description.componentType == platform::fourCharCode("aumu");
    // A registered class wins: for such a description the provider is not asked at all.
    if (!AUAudioUnit::registration(description)) {
        std::optional<InstalledUnitMaker> maker;
        {
            // The lock is held while the provider runs, and the mutex is not recursive. A provider
            // must therefore not set a provider or instantiate an unregistered description from
            // inside its own call.
            auto& p = installedProvider();
            std::lock_guard lock(p.mutex);
            if (p.provider) maker = p.provider(description);
        }
        if (maker) {
            // The maker runs here without the provider's lock, so a slow one does not hold up
            // other callers of instantiate.
            installedUnitQueue().async([maker = std::move(*maker), completion, instrument] {
                auto unit = maker();
                if (!unit) completion(nullptr, unit.error());
                else if (instrument) completion(std::make_shared<AVAudioUnitMIDIInstrument>(std::move(*unit)), std::nullopt);
                else completion(std::make_shared<AVAudioUnit>(std::move(*unit)), std::nullopt);
            });
            return;
        }
    }
    // Registered classes come here, and so do descriptions for which no provider is set or the
    // provider had no maker.
    AUAudioUnit::instantiate(description, options,
                             [completion, instrument](std::shared_ptr<AUAudioUnit> unit, std::optional<Error> error) {
                                 if (!unit) {
                                     completion(nullptr, std::move(error));
                                     return;
                                 }
                                 if (instrument)
                                     completion(std::make_shared<AVAudioUnitMIDIInstrument>(std::move(unit)),
                                                std::nullopt);
                                 else
                                     completion(std::make_shared<AVAudioUnit>(std::move(unit)), std::nullopt);
                             });
}

AVAudioUnit::AVAudioUnit(std::shared_ptr<AUAudioUnit> unit) : unit_(std::move(unit)) {}

AVAudioUnit::~AVAudioUnit() {
    // The unit is shared and may outlive the node, so its render resources are released here
    // instead of waiting for its last owner.
    if (unit_ && unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
}

AVAudioNodeBus AVAudioUnit::numberOfInputs() const {
    auto inputs = unit_->inputBusses();
    return inputs ? static_cast<AVAudioNodeBus>(inputs->count()) : 0;
}

AVAudioNodeBus AVAudioUnit::numberOfOutputs() const {
    auto outputs = unit_->outputBusses();
    return outputs ? static_cast<AVAudioNodeBus>(outputs->count()) : 0;
}

// Only the first output bus decides the format. A unit without output buses has no natural format.
std::optional<AVAudioFormat> AVAudioUnit::naturalOutputFormat() const {
    auto outputs = unit_->outputBusses();
    if (!outputs || outputs->count() == 0) return std::nullopt;
    return (*outputs)[0]->format();
}

bool AVAudioUnit::allocateRenderResources(const RenderSetup& setup) {
    // Allocating again starts from a released unit, because formats and the frame limit are
    // settled before render resources exist. If a later step returns false, the unit stays
    // released.
    if (unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
    auto outputs = unit_->outputBusses();
    // Only bus 0 is configured on either side; other buses keep the formats they have. Without an
    // output format in the setup the unit's own stays.
    if (outputs && outputs->count() > 0 && setup.outputFormat)
        if (!(*outputs)[0]->setFormat(*setup.outputFormat)) return false;
    auto inputs = unit_->inputBusses();
    if (inputs && inputs->count() > 0) {
        // An unconnected input takes the output's format (it renders silence).
        std::optional<AVAudioFormat> format =
            !setup.inputFormats.empty() && setup.inputFormats[0] ? setup.inputFormats[0] : setup.outputFormat;
        if (format && !(*inputs)[0]->setFormat(*format)) return false;
    }
    // A maximum of 0 leaves the unit's own limit in place.
    if (setup.maximumFramesToRender > 0 && !unit_->setMaximumFramesToRender(setup.maximumFramesToRender))
        return false;
    return unit_->allocateRenderResources().has_value();
}

void AVAudioUnit::deallocateRenderResources() { unit_->deallocateRenderResources(); }

void AVAudioUnit::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = static_cast<double>(cycle.sampleTime);
    timestamp.mHostTime = cycle.hostTime;
    timestamp.mFlags = kAudioTimeStampSampleHostTimeValid;
    // The unit calls this to fetch its input. It holds the cycle by reference, so it may be used
    // only during the render call below.
    auto pull = [&cycle](AudioUnitRenderActionFlags*, const AudioTimeStamp*, std::uint32_t frameCount,
                         std::int64_t bus, AudioBufferList* inputData) -> OSStatus {
        if (inputData == nullptr || bus < 0) return AUStatus::paramErr;
        // A list whose first buffer has no memory yet counts as fitting; one with memory must have
        // room for every requested frame.
        const bool fits = inputData->mNumberBuffers > 0 &&
                          (inputData->mBuffers[0].mData == nullptr || inputData->frameCapacity() >= frameCount);
        // On-demand pulling comes first because it takes the requested frame count, which may
        // differ from the cycle's. The fallback hands over the cycle's own input, so it cannot
        // serve more than that: in a cycle of 512 frames a request for 1024 that is not met on
        // demand fails, while one for 512 falls through to pullInput.
        if (fits && cycle.pullOnDemand(static_cast<AVAudioNodeBus>(bus), frameCount, *inputData)) return noErr;
        if (frameCount > cycle.frameCount) return AUStatus::paramErr;
        cycle.pullInput(static_cast<AVAudioNodeBus>(bus), *inputData); // unconnected: silence
        return noErr;
    };
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = unit_->render(&flags, &timestamp, cycle.frameCount, 0, &output, pull);
    // Whatever a failed render has already written is cleared, so partial output is not heard.
    if (status != noErr) output.clear(cycle.frameCount);
}

AVAudioFrameCount AVAudioUnit::tailFrames(double) const noexcept { return unit_->silentInputTailFrames(); }

bool AVAudioUnit::soundsWithoutInput() const noexcept { return unit_->hasRenderWork() || unit_->soundsWithoutInput(); }

// An engine's plan asks and skips the hosted unit itself (RenderPlan::Step::unit): these two
// only pass the calls on.
AVAudioFrameCount AVAudioUnit::silentInputTail(double) const noexcept { return unit_->silentInputTail(); }

void AVAudioUnit::skip(const RenderCycle& cycle) noexcept { unit_->skipFrames(static_cast<AUEventSampleTime>(cycle.sampleTime), cycle.frameCount); }
