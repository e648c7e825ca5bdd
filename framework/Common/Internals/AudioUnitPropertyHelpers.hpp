#pragma once

#include "platform/audiounit/AudioUnitProperties.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>

// Typed access to a unit's properties by its low-level handle (global scope,
// element 0), property listeners whose callback is a closure, and the status
// check: every non-zero status becomes an error of `NSOSStatusErrorDomain` with
// the status as its code. A size that does not match the value's type is refused
// with -50, so no call copies more bytes than a value holds.
// Any thread but the render thread.

// Reports a non-zero status as its error.
std::expected<void, Error> check(OSStatus status);

struct AudioUnitPropertyInfo {
    std::uint32_t dataSize = 0;
    bool writable = false;
};

// The size and writability of a property.
std::expected<AudioUnitPropertyInfo, Error> getPropertyInfo(AudioUnit unit, AudioUnitPropertyID propertyID);

// The value of a property given its size in bytes.
template <class T>
std::expected<T, Error> getProperty(AudioUnit unit, AudioUnitPropertyID propertyID, std::uint32_t dataSize) {
    if (dataSize != sizeof(T)) return std::unexpected(Error::withStatus(-50));
    T value{};
    std::uint32_t size = dataSize;
    if (auto ok = check(AudioUnitGetProperty(unit, propertyID, kAudioUnitScope_Global, 0, &value, &size)); !ok)
        return std::unexpected(ok.error());
    return value;
}

// The value of a property, at the size the unit reports.
template <class T>
std::expected<T, Error> getValue(AudioUnit unit, AudioUnitPropertyID propertyID) {
    auto info = getPropertyInfo(unit, propertyID);
    if (!info) return std::unexpected(info.error());
    return getProperty<T>(unit, propertyID, info->dataSize);
}

// Sets a property from a value of `dataSize` bytes.
template <class T>
std::expected<void, Error> setProperty(AudioUnit unit, AudioUnitPropertyID propertyID, std::uint32_t dataSize,
                                       const T& data) {
    if (dataSize != sizeof(T)) return std::unexpected(Error::withStatus(-50));
    return check(AudioUnitSetProperty(unit, propertyID, kAudioUnitScope_Global, 0, &data, dataSize));
}

// Sets a property at the size the unit reports.
template <class T>
std::expected<void, Error> setValue(AudioUnit unit, const T& value, AudioUnitPropertyID propertyID) {
    auto info = getPropertyInfo(unit, propertyID);
    if (!info) return std::unexpected(info.error());
    return setProperty(unit, propertyID, info->dataSize, value);
}

// A property listener whose callback is a closure of (unit, property). The closure
// lives while the record or any registration of it does.
struct AudioUnitPropertyListener {
    using Callback = std::function<void(AudioUnit, AudioUnitPropertyID)>;

    explicit AudioUnitPropertyListener(Callback callback);

    AudioUnitPropertyListenerProc proc;
    void* procInput;
    std::shared_ptr<Callback> storage;
};

// Adds the listener; a refusal logs "Error Adding Property Listener" and is reported.
std::expected<void, Error> addListener(AudioUnit unit, const AudioUnitPropertyListener& listener,
                                       AudioUnitPropertyID propertyID);

// Removes the listener; a refusal logs "Error Removing Property Listener" and is not reported.
void removeListener(AudioUnit unit, const AudioUnitPropertyListener& listener, AudioUnitPropertyID propertyID);
