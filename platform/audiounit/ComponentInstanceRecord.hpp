#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"

#include <mutex>
#include <vector>

class AUAudioUnit;

// Called when a property of a unit changes: (context, unit, property, scope, element).
using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);

// The instance record behind a unit's low-level handle: the unit and its property listeners.
struct ComponentInstanceRecord {
    struct Listener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };

    explicit ComponentInstanceRecord(AUAudioUnit* owner) : unit(owner) {}

    AUAudioUnit* unit;
    std::mutex listenersMutex;
    std::vector<Listener> listeners;
};
