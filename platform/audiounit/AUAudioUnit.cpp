/*
 * Implements what audio units share: a process-wide table of factories, render resources, the
 * render call with its observers, and low-level properties and parameters. `instantiate` runs a
 * factory stored by `registerSubclass`, and the unit made must pass `allocateRenderResources`
 * before `render` does any work. Observer lists are copied, changed and republished, not edited in
 * place, because the render thread may be reading one; replaced lists are kept while resources are
 * allocated. Scheduling, parameter, bypass, observer and allocation calls raise the wake after
 * making their change, so that an engine leaving the unit out looks at it again.
 */
#include "platform/audiounit/AUAudioUnit.hpp"

#include "platform/audiounit/AudioUnitProperties.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace {

// Orders registry entries by these three codes alone. Descriptions that differ in any other field
// share one entry and one fault.
struct DescriptionKey {
    std::uint32_t type, subType, manufacturer;
    explicit DescriptionKey(const AudioComponentDescription& d)
        : type(d.componentType), subType(d.componentSubType), manufacturer(d.componentManufacturer) {}
    bool operator<(const DescriptionKey& o) const {
        return std::tie(type, subType, manufacturer) < std::tie(o.type, o.subType, o.manufacturer);
    }
};

struct Entry {
    AUAudioUnitFactory factory;
    AUComponentRegistration registration;
};

// `mutex` guards all three containers. Faults are kept apart from entries, so one can be set
// before its class is registered and stays when the class is registered again.
struct Registry {
    std::mutex mutex;
    std::map<DescriptionKey, Entry> entries;
    std::map<DescriptionKey, AUInstantiationFault> faults;
    std::vector<std::function<void()>> deferred;
};

// Built on the first call, so a registration made from another file's static initializer finds it
// ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

// Properties and parameters live in the global scope, element 0.
OSStatus globalElementStatus(AudioUnitScope scope, AudioUnitElement element) noexcept {
    // The scope is judged before the element, so a call wrong in both reports the scope.
    if (scope != kAudioUnitScope_Global) return AUStatus::invalidScope;
    if (element != 0) return AUStatus::invalidElement;
    return noErr;
}

std::shared_ptr<AUParameter> treeParameter(const std::shared_ptr<AUParameterTree>& tree, AudioUnitParameterID id) {
    return tree ? tree->parameterWithAddress(id) : nullptr;
}

} // namespace

// `allocated_` is a shared pointer because bus arrays given it through `allocationFlag` hold it
// too. The handle record receives a raw pointer back to this unit, which owns the record.
AUAudioUnit::AUAudioUnit(const AudioComponentDescription& description, AudioComponentInstantiationOptions)
    : description_(description), allocated_(std::make_shared<std::atomic<bool>>(false)),
      handle_(std::make_unique<ComponentInstanceRecord>(this)) {}

// Defined here, where the header of `ComponentInstanceRecord` is included: the `unique_ptr` needs
// the complete type to delete it.
AUAudioUnit::~AUAudioUnit() = default;

void AUAudioUnit::registerSubclass(AUAudioUnitFactory factory, const AudioComponentDescription& description,
                                   std::string name, std::uint32_t version) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The lookup creates the entry the first time. A repeat overwrites factory, description, name
    // and version but keeps counting `timesRegistered`, so two registrations leave it at 2.
    Entry& entry = r.entries[DescriptionKey(description)];
    entry.factory = std::move(factory);
    entry.registration.description = description;
    entry.registration.name = std::move(name);
    entry.registration.version = version;
    ++entry.registration.timesRegistered;
}

std::optional<AUComponentRegistration> AUAudioUnit::registration(const AudioComponentDescription& description) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(DescriptionKey(description));
    if (it == r.entries.end()) return std::nullopt;
    return it->second.registration;
}

std::string AUAudioUnit::audioUnitName() const {
    auto entry = registration(description_);
    return entry ? entry->name : std::string();
}

void AUAudioUnit::setInstantiationFault(const AudioComponentDescription& description, AUInstantiationFault fault) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (fault == AUInstantiationFault::none) r.faults.erase(DescriptionKey(description));
    else r.faults[DescriptionKey(description)] = fault;
}

// Copies the factory and fault out under the lock and acts on the copies afterwards. A missing
// class is reported before any fault is considered. `fail` returns without running the factory,
// while the other faults let it make the unit first.
void AUAudioUnit::instantiate(
    const AudioComponentDescription& description, AudioComponentInstantiationOptions options,
    const std::function<void(std::shared_ptr<AUAudioUnit>, std::optional<Error>)>& completion) {
    AUAudioUnitFactory factory;
    AUInstantiationFault fault = AUInstantiationFault::none;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(DescriptionKey(description));
        if (it != r.entries.end()) factory = it->second.factory;
        auto f = r.faults.find(DescriptionKey(description));
        if (f != r.faults.end()) fault = f->second;
    }
    // The registry lock is not held here, so a factory may register or instantiate in turn.
    if (!factory) {
        completion(nullptr, Error::withStatus(AUStatus::componentNotFound, "No unit is registered for the description"));
        return;
    }
    if (fault == AUInstantiationFault::fail) {
        completion(nullptr, Error::withStatus(AUStatus::failedInitialization, "Instantiation failed"));
        return;
    }
    auto unit = factory(description, options);
    if (!unit) {
        completion(nullptr, unit.error());
        return;
    }
    // Resets the base's member directly, without `setParameterTree`, so a subclass that overrides
    // `parameterTree` to answer from elsewhere still shows its tree.
    if (fault == AUInstantiationFault::noParameterTree) (*unit)->parameterTree_.reset();
    if (fault == AUInstantiationFault::deferred) {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // The closure holds copies of the completion and of the shared pointer, which keeps the
        // unit alive until the completion has run.
        r.deferred.push_back([completion, made = *unit] { completion(made, std::nullopt); });
        return;
    }
    completion(*unit, std::nullopt);
}

std::size_t AUAudioUnit::runDeferredInstantiations() {
    std::vector<std::function<void()>> held;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // Swapping empties the queue in one step, so an instantiation deferred by one of these
        // completions waits for the next call and is not in this count.
        held.swap(r.deferred);
    }
    // Outside the lock: a completion may instantiate in turn.
    for (auto& completion : held) completion();
    return held.size();
}

std::expected<void, Error> AUAudioUnit::setMaximumFramesToRender(AUAudioFrameCount frames) {
    // `render` reads the limit as a plain, non-atomic member, so it must not change while render
    // calls are admitted.
    if (renderResourcesAllocated()) return std::unexpected(Error::withStatus(AUStatus::initialized));
    if (frames == 0) return std::unexpected(Error::withStatus(AUStatus::paramErr));
    maximumFramesToRender_ = frames;
    return {};
}

void AUAudioUnit::setShouldBypassEffect(bool bypass) {
    // Relaxed is enough for the flag itself. The release increment in `raiseWake` follows it, so a
    // thread that acquires the new change count also sees the new bypass value.
    bypass_.store(bypass, std::memory_order_relaxed);
    raiseWake();
}

// Every bus is checked before anything changes, so a refusal leaves flags and schedule as they
// were. A bus with a 6-channel format and a maximum of 2 channels, for instance, gives
// `formatNotSupported`.
std::expected<void, Error> AUAudioUnit::allocateRenderResources() {
    for (const auto& array : {inputBusses(), outputBusses()}) {
        if (!array) continue;
        for (std::size_t i = 0; i < array->count(); ++i) {
            auto bus = (*array)[i];
            if (bus && bus->format().channelCount() > bus->maximumChannelCount())
                return std::unexpected(Error::withStatus(AUStatus::formatNotSupported));
        }
    }
    // Events scheduled before allocation are dropped here. This comes before the flags are raised,
    // so the clearing does not overlap a render call that they admit.
    schedule_.clear();
    allocated_->store(true, std::memory_order_release);
    // Raised last, as this is the flag `render` tests: once it reads true, the shared flag the
    // buses watch is already up. Deallocation lowers the two in the opposite order.
    allocatedHere_.store(true, std::memory_order_release);
    raiseWake();
    return {};
}

void AUAudioUnit::deallocateRenderResources() {
    allocatedHere_.store(false, std::memory_order_release);
    allocated_->store(false, std::memory_order_release);
    schedule_.clear();
    freeRetiredObserverLists();
    raiseWake();
}

void AUAudioUnit::freeRetiredObserverLists() {
    // Only while nothing renders: the render thread may still read a retired list.
    ObserverList* current = observers_.load();
    // The current list is spared, so observers stay registered through deallocation and the next
    // allocation.
    std::erase_if(observerLists_, [current](const auto& list) { return list.get() != current; });
}

OSStatus AUAudioUnit::render(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                             AUAudioFrameCount frameCount, std::int64_t outputBusNumber,
                             AudioBufferList* outputData, AURenderPullInputBlock pullInputBlock) noexcept {
    // Checked first, so a unit without resources answers `uninitialized` whatever the other
    // arguments are.
    if (!renderResourcesAllocated()) return AUStatus::uninitialized;
    if (frameCount > maximumFramesToRender_) return AUStatus::tooManyFramesToProcess;
    if (outputData == nullptr || timestamp == nullptr) return AUStatus::paramErr;
    // Announce the list held before reading it again, so a removal that replaced it
    // meanwhile either is seen here or waits for this call to finish. A unit without
    // observers holds no list and announces nothing.
    const ObserverList* observers = observers_.load(std::memory_order_seq_cst);
    if (observers) {
        for (;;) {
            observersInUse_.store(observers, std::memory_order_seq_cst);
            const ObserverList* again = observers_.load(std::memory_order_seq_cst);
            if (again == observers) break;
            observers = again;
        }
    }
    if (observers) {
        // `actionFlags` may be null and then counts as 0. The phase bit is added to a local copy,
        // so the caller's flags do not gain it.
        const AudioUnitRenderActionFlags flags = actionFlags ? *actionFlags : 0;
        notifyObservers(observers, flags | kAudioUnitRenderAction_PreRender, *timestamp, frameCount,
                        outputBusNumber, outputData);
    }
    const AURenderEvent* events =
        schedule_.beginCycle(static_cast<AUEventSampleTime>(timestamp->mSampleTime), frameCount);
    const OSStatus status = internalRender(actionFlags, timestamp, frameCount, outputBusNumber, outputData, events,
                                           pullInputBlock);
    if (observers) {
        // Read afresh, because `internalRender` receives the pointer and may have changed the
        // flags. The observers run whatever `status` is, and it is returned unchanged.
        const AudioUnitRenderActionFlags flags = actionFlags ? *actionFlags : 0;
        notifyObservers(observers, flags | kAudioUnitRenderAction_PostRender, *timestamp, frameCount,
                        outputBusNumber, outputData);
        // Must follow the last use of `observers`: a removal waiting on this list goes on as soon
        // as the announcement is gone.
        observersInUse_.store(nullptr, std::memory_order_seq_cst);
    }
    return status;
}

OSStatus AUAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount frameCount,
                                     std::int64_t, AudioBufferList* outputData, const AURenderEvent*,
                                     AURenderPullInputBlock) noexcept {
    for (std::uint32_t i = 0; i < outputData->mNumberBuffers; ++i)
        if (outputData->mBuffers[i].mData) std::memset(outputData->mBuffers[i].mData, 0, frameCount * sizeof(float));
    return noErr;
}

bool AUAudioUnit::scheduleParameter(AUEventSampleTime eventSampleTime, AUAudioFrameCount rampDurationSampleFrames,
                                    AUParameterAddress parameterAddress, AUValue value) noexcept {
    const bool scheduled = schedule_.scheduleParameter(eventSampleTime, rampDurationSampleFrames, parameterAddress, value);
    // Raised after the event is queued, so whoever reacts to the wake can find it. It is raised
    // for a refused event too, which costs at most a needless look.
    raiseWake();
    return scheduled;
}

bool AUAudioUnit::scheduleMIDIEvent(AUEventSampleTime eventSampleTime, std::uint8_t cable, std::int64_t length,
                                    const std::uint8_t* bytes) noexcept {
    // A negative length must stop here: converted to `size_t`, -1 would become the largest
    // possible size.
    if (length < 0) return false;
    const bool scheduled = schedule_.scheduleMIDI(eventSampleTime, cable, static_cast<std::size_t>(length), bytes);
    raiseWake();
    return scheduled;
}

AUScheduleParameterBlock AUAudioUnit::scheduleParameterBlock() {
    return [this](AUEventSampleTime t, AUAudioFrameCount ramp, AUParameterAddress address, AUValue value) {
        // The block type returns nothing, so the answer that the queue was full is dropped here. A
        // caller that needs it must use `scheduleParameter` itself.
        scheduleParameter(t, ramp, address, value);
    };
}

AUScheduleMIDIEventBlock AUAudioUnit::scheduleMIDIEventBlock() {
    return [this](AUEventSampleTime t, std::uint8_t cable, std::int64_t length, const std::uint8_t* bytes) {
        scheduleMIDIEvent(t, cable, length, bytes);
    };
}

void AUAudioUnit::notifyObservers(const ObserverList* observers, AudioUnitRenderActionFlags flags,
                                  const AudioTimeStamp& timestamp, AUAudioFrameCount frameCount, std::int64_t bus,
                                  AudioBufferList* outputData) noexcept {
    if (!observers) return;
    for (const Observer& entry : *observers) {
        if (entry.proc) {
            // Each procedure gets its own copy, so what one writes to the flags reaches neither
            // the next observer nor the caller. Its returned status is not used.
            AudioUnitRenderActionFlags notifyFlags = flags;
            entry.proc(entry.userData, &notifyFlags, &timestamp, static_cast<std::uint32_t>(bus), frameCount,
                       outputData);
        } else {
            entry.observer(flags, timestamp, frameCount, bus);
        }
    }
}

void AUAudioUnit::waitUntilObserversLeave(const ObserverList* retired) const noexcept {
    // On the render thread the wait could never end: an observer removing itself runs inside the
    // very call that holds the list. `retired` is only compared by address and not read, so it may
    // already have been freed.
    if (!retired || platform::isRenderThread()) return;
    while (observersInUse_.load(std::memory_order_seq_cst) == retired) std::this_thread::yield();
}

// Takes ownership of a finished list and makes it current. While resources are allocated, the
// replaced list stays in `observerLists_` for a render call that may still be walking it, so
// repeated edits pile lists up until `deallocateRenderResources`. Without resources, the old ones
// are freed at once.
void AUAudioUnit::publishObservers(std::unique_ptr<ObserverList> list) {
    observers_.store(list.get(), std::memory_order_release);
    raiseWake();
    observerLists_.push_back(std::move(list));
    if (!renderResourcesAllocated()) freeRetiredObserverLists();
}

std::int64_t AUAudioUnit::tokenByAddingRenderObserver(AURenderObserver observer) {
    const ObserverList* current = observers_.load();
    auto list = std::make_unique<ObserverList>(current ? *current : ObserverList{});
    // Render notifies draw from the same counter, so removing an observer by its token cannot hit
    // a notify.
    const std::int64_t token = nextObserverToken_++;
    list->push_back(Observer{token, std::move(observer), nullptr, nullptr});
    publishObservers(std::move(list));
    return token;
}

void AUAudioUnit::removeRenderObserver(std::int64_t token) {
    const ObserverList* current = observers_.load();
    if (!current) return;
    auto list = std::make_unique<ObserverList>(*current);
    // An unknown token erases nothing, yet an equal copy is still published. Removing the last
    // entry publishes an empty list, not null.
    std::erase_if(*list, [token](const Observer& entry) { return entry.token == token; });
    publishObservers(std::move(list));
    waitUntilObserversLeave(current);
}

OSStatus AUAudioUnit::addRenderNotify(AURenderCallback proc, void* userData) {
    if (!proc) return AUStatus::paramErr;
    const ObserverList* current = observers_.load();
    auto list = std::make_unique<ObserverList>(current ? *current : ObserverList{});
    // The pair is the identity: one procedure with two different contexts makes two entries. A
    // duplicate returns before publishing, so the unused copy is simply discarded.
    const bool present = std::ranges::any_of(
        *list, [&](const Observer& entry) { return entry.proc == proc && entry.userData == userData; });
    if (present) return noErr;
    list->push_back(Observer{nextObserverToken_++, {}, proc, userData});
    publishObservers(std::move(list));
    return noErr;
}

OSStatus AUAudioUnit::removeRenderNotify(AURenderCallback proc, void* userData) {
    const ObserverList* current = observers_.load();
    if (!current || !proc) return AUStatus::paramErr;
    auto list = std::make_unique<ObserverList>(*current);
    const auto removed = std::erase_if(
        *list, [&](const Observer& entry) { return entry.proc == proc && entry.userData == userData; });
    // Tested before publishing, so a failed removal leaves the current list in place, raises no
    // wake and does not wait.
    if (removed == 0) return AUStatus::paramErr;
    publishObservers(std::move(list));
    waitUntilObserversLeave(current);
    return noErr;
}

// The one place that decides which ids exist, how large they are and which can be written;
// `getProperty` and `setProperty` both ask it first. Either output pointer may be null, and on an
// error neither is written.
OSStatus AUAudioUnit::getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      std::uint32_t* dataSize, bool* writable) {
    if (const OSStatus s = globalElementStatus(scope, element); s != noErr) return s;
    std::uint32_t size = 0;
    bool canWrite = false;
    switch (id) {
    case kAudioUnitProperty_MaximumFramesPerSlice: size = sizeof(std::uint32_t); canWrite = true; break;
    case kAudioUnitProperty_BypassEffect: size = sizeof(std::uint32_t); canWrite = true; break;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime: size = sizeof(double); break;
    default: return AUStatus::invalidProperty;
    }
    if (dataSize) *dataSize = size;
    if (writable) *writable = canWrite;
    return noErr;
}

OSStatus AUAudioUnit::getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                                  std::uint32_t* dataSize) {
    std::uint32_t size = 0;
    if (const OSStatus s = getPropertyInfo(id, scope, element, &size, nullptr); s != noErr) return s;
    // `*dataSize` comes in as the room available and goes out as the bytes written. A larger
    // buffer is accepted here, whereas `setProperty` wants the exact size.
    if (data == nullptr || dataSize == nullptr || *dataSize < size) return AUStatus::paramErr;
    if (size == sizeof(double)) {
        const double zero = 0.0;
        std::memcpy(data, &zero, size);
    } else {
        // Any 4-byte property other than bypass is answered with the frame limit. A subclass that
        // adds ids to `getPropertyInfo` must therefore answer them itself before calling the base.
        const std::uint32_t value =
            id == kAudioUnitProperty_BypassEffect ? (shouldBypassEffect() ? 1u : 0u) : maximumFramesToRender_;
        std::memcpy(data, &value, size);
    }
    *dataSize = size;
    return noErr;
}

OSStatus AUAudioUnit::setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  const void* data, std::uint32_t dataSize) {
    std::uint32_t size = 0;
    bool writable = false;
    if (const OSStatus s = getPropertyInfo(id, scope, element, &size, &writable); s != noErr) return s;
    if (!writable) return AUStatus::propertyNotWritable;
    if (data == nullptr || dataSize != size) return AUStatus::paramErr; // never read more than the value holds
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    // What is not bypass is taken as the frame limit, so a subclass must handle its own writable
    // ids before coming here. The limit can still be refused, with 0 or while resources are
    // allocated, and then no listener is told.
    if (id == kAudioUnitProperty_BypassEffect) {
        setShouldBypassEffect(value != 0);
    } else if (auto set = setMaximumFramesToRender(value); !set) {
        return static_cast<OSStatus>(set.error().code);
    }
    propertyChanged(id, scope, element);
    return noErr;
}

// Copies the matching listeners under the lock and calls them after releasing it, so a listener
// may add or remove listeners without deadlocking. Those called are the ones registered at the
// time of the copy.
void AUAudioUnit::propertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    std::vector<ComponentInstanceRecord::Listener> toCall;
    {
        std::lock_guard lock(handle_->listenersMutex);
        for (const auto& listener : handle_->listeners)
            if (listener.id == id) toCall.push_back(listener);
    }
    for (const auto& listener : toCall) listener.proc(listener.userData, handle_.get(), id, scope, element);
}

OSStatus AUAudioUnit::setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                   AudioUnitParameterValue value, std::uint32_t) {
    if (const OSStatus s = globalElementStatus(scope, element); s != noErr) return s;
    // When the unit has a value store, it alone decides: an id it does not know is an error and is
    // not looked up in the tree.
    if (parameterValues_) {
        if (!parameterValues_->set(id, value)) return AUStatus::invalidParameter;
        raiseWake();
        return noErr;
    }
    auto parameter = treeParameter(parameterTree(), id);
    if (!parameter) return AUStatus::invalidParameter;
    // The numeric id is used as the tree address. The wake follows the new value, as in the branch
    // above.
    parameter->setValue(value);
    raiseWake();
    return noErr;
}

OSStatus AUAudioUnit::getParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                   AudioUnitParameterValue* value) {
    if (value == nullptr) return AUStatus::paramErr;
    if (const OSStatus s = globalElementStatus(scope, element); s != noErr) return s;
    if (parameterValues_) {
        const auto stored = parameterValues_->get(id);
        if (!stored) return AUStatus::invalidParameter;
        *value = *stored;
        return noErr;
    }
    // Reached only without a value store, the same choice `setParameter` makes, so a value is read
    // from where it was set. On an error `*value` is left untouched.
    auto parameter = treeParameter(parameterTree(), id);
    if (!parameter) return AUStatus::invalidParameter;
    *value = parameter->value();
    return noErr;
}
