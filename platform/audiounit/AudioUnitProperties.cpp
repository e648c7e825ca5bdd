/*
 * Forwards property queries and changes to the unit behind a handle, and keeps the property
 * listeners in the instance record itself. Reading and writing need a live unit pointer in the
 * record; the listener list is guarded by the record's mutex. Nothing here calls the listeners.
 */
#include "platform/audiounit/AudioUnitProperties.hpp"

#include "platform/audiounit/AUAudioUnit.hpp"

#include <algorithm>

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, std::uint32_t* outDataSize, bool* outWritable) {
    if (unit == nullptr || unit->unit == nullptr) return AUStatus::paramErr;
    return unit->unit->getPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, void* outData, std::uint32_t* ioDataSize) {
    if (unit == nullptr || unit->unit == nullptr) return AUStatus::paramErr;
    return unit->unit->getProperty(id, scope, element, outData, ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                              AudioUnitElement element, const void* inData, std::uint32_t inDataSize) {
    if (unit == nullptr || unit->unit == nullptr) return AUStatus::paramErr;
    return unit->unit->setProperty(id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData) {
    if (unit == nullptr || proc == nullptr) return AUStatus::paramErr;
    std::uint32_t size = 0;
    // The query serves as a test that the unit knows the property in the global scope, element 0;
    // the size is discarded. It also refuses a record without a unit, and it runs before the lock
    // is taken, so the unit's code is not entered with listenersMutex held.
    if (const OSStatus s = AudioUnitGetPropertyInfo(unit, id, kAudioUnitScope_Global, 0, &size, nullptr); s != noErr)
        return s;
    std::lock_guard lock(unit->listenersMutex);
    // Id, procedure and context must all match, so one procedure may be added again for another
    // property or context. A repeat still returns noErr.
    const bool known = std::any_of(unit->listeners.begin(), unit->listeners.end(), [&](const auto& l) {
        return l.id == id && l.proc == proc && l.userData == userData;
    });
    if (!known) unit->listeners.push_back({id, proc, userData});
    return noErr;
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
    // Only the handle is tested: the list belongs to the record, so a listener can be removed even
    // when the unit pointer is null.
    if (unit == nullptr) return AUStatus::paramErr;
    std::lock_guard lock(unit->listenersMutex);
    const auto removed = std::erase_if(unit->listeners, [&](const auto& l) {
        return l.id == id && l.proc == proc && l.userData == userData;
    });
    return removed > 0 ? noErr : AUStatus::invalidProperty;
}
