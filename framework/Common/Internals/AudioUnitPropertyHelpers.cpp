/*
 * Wraps the audio unit property calls so that a failing status comes back as an error, and lets a
 * closure act as a property listener. The C callback carries only a raw pointer, so a
 * mutex-guarded map holds shared ownership of each registered closure under its unit, property and
 * pointer. Adding registers with the unit first and then fills the map; removing goes through the
 * unit before the entry is erased.
 */
#include "framework/Common/Internals/AudioUnitPropertyHelpers.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <map>
#include <mutex>
#include <tuple>

namespace {

// `context` is the raw pointer taken from the listener's `storage`, so the cast holds only while
// something still owns that closure.
void callListener(void* context, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    (*static_cast<AudioUnitPropertyListener::Callback*>(context))(unit, id);
}

// Registered closures, kept until their registration is removed.
struct Registrations {
    std::mutex mutex;
    std::map<std::tuple<AudioUnit, AudioUnitPropertyID, void*>, std::shared_ptr<AudioUnitPropertyListener::Callback>>
        closures;
};

Registrations& registrations() {
    static Registrations instance;
    return instance;
}

} // namespace

std::expected<void, Error> check(OSStatus status) {
    if (status == noErr) return {};
    return std::unexpected(Error(NSOSStatusErrorDomain, status));
}

std::expected<AudioUnitPropertyInfo, Error> getPropertyInfo(AudioUnit unit, AudioUnitPropertyID propertyID) {
    AudioUnitPropertyInfo info;
    if (auto ok = check(AudioUnitGetPropertyInfo(unit, propertyID, kAudioUnitScope_Global, 0, &info.dataSize,
                                                 &info.writable));
        !ok)
        return std::unexpected(ok.error());
    return info;
}

AudioUnitPropertyListener::AudioUnitPropertyListener(Callback callback)
    : proc(&callListener), procInput(nullptr), storage(std::make_shared<Callback>(std::move(callback))) {
    // Set in the body because `procInput` is declared before `storage` and so is initialised
    // before it exists.
    procInput = storage.get();
}

std::expected<void, Error> addListener(AudioUnit unit, const AudioUnitPropertyListener& listener,
                                       AudioUnitPropertyID propertyID) {
    // Until the map entry exists, the caller's `listener` keeps the closure alive for calls that
    // arrive early.
    const OSStatus status = AudioUnitAddPropertyListener(unit, propertyID, listener.proc, listener.procInput);
    if (status != noErr) {
        VLLog(std::string("Error Adding Property Listener"));
        return check(status);
    }
    auto& r = registrations();
    std::lock_guard lock(r.mutex);
    r.closures[{unit, propertyID, listener.procInput}] = listener.storage;
    return {};
}

void removeListener(AudioUnit unit, const AudioUnitPropertyListener& listener, AudioUnitPropertyID propertyID) {
    const OSStatus status =
        AudioUnitRemovePropertyListenerWithUserData(unit, propertyID, listener.proc, listener.procInput);
    if (status != noErr) {
        VLLog(std::string("Error Removing Property Listener"));
        // The entry stays after a refusal, since the unit may still call the closure through its
        // raw pointer.
        return;
    }
    auto& r = registrations();
    std::lock_guard lock(r.mutex);
    r.closures.erase({unit, propertyID, listener.procInput});
}
