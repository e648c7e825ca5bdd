#pragma once

#include "platform/audiounit/AUParameter.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

// One row of a node family's parameter table: everything the unit's tree, the
// kernel's ramps and the node's accessors know of one parameter.
//
// A family declares its rows once, as `static constexpr VLNodeParameter table[]`
// in a struct that also names the addresses (`enum Address`); row i has address i.
// Rows without a tree entry (a ramp duration, a ramp type) are addresses of the
// enum only.
struct VLNodeParameter {
    // The platform's readable, writable and can-ramp flags.
    static constexpr AudioUnitParameterOptions kStandardFlags =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_CanRamp;
    // The glide length of a new kernel ramp, in frames.
    static constexpr std::int64_t kDefaultRampFrames = 10000;

    const char* identifier;
    const char* displayName;
    AUParameterAddress address;
    float minimum;
    float maximum;
    AudioUnitParameterUnit unit;
    float defaultValue;
    AudioUnitParameterOptions flags = kStandardFlags;
    // False: the kernel takes a new value at its next ramp step without gliding, and the
    // family's ramp duration leaves the parameter alone.
    bool ramps = true;
    // True: the kernel limits every value set to [minimum, maximum].
    bool clamps = false;
    std::int64_t rampFrames = kDefaultRampFrames;
};

// Whether row i of `table` has address i (the kernel indexes its ramps by address).
constexpr bool isIndexedByAddress(std::span<const VLNodeParameter> table) noexcept {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].address != i) return false;
    return true;
}
