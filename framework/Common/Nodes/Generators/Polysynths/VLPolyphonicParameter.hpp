#pragma once

#include "framework/core/VLNodeParameter.hpp"

#include <array>
#include <cstddef>
#include <span>

// One row of a polyphonic instrument family's parameter table: the tree's description
// (identifier, name, address, declared range, unit, initial value, flags) and the two
// ranges values are held to. The declared range only describes the value; the kernel
// holds tree values and ramps to `lower ... upper`, the unit's direct setter holds its
// values to `setterLower ... setterUpper`.
struct VLPolyphonicParameter {
    VLNodeParameter tree;
    float lower;
    float upper;
    float setterLower;
    float setterUpper;

    static constexpr AudioUnitParameterOptions kEnvelopeFlags =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
        kAudioUnitParameterFlag_DisplayLogarithmic;

    // A row whose setter and kernel accept the same range. Any thread.
    static constexpr VLPolyphonicParameter row(const char* identifier, const char* name, AUParameterAddress address,
                                               float minimum, float maximum, AudioUnitParameterUnit unit,
                                               float initial, float lower, float upper,
                                               AudioUnitParameterOptions flags = 0) {
        return {{identifier, name, address, minimum, maximum, unit, initial, flags}, lower, upper, lower,
                upper};
    }

    float clamp(float value) const noexcept { return value < lower ? lower : (value > upper ? upper : value); }
    float clampForSetter(float value) const noexcept {
        return value < setterLower ? setterLower : (value > setterUpper ? setterUpper : value);
    }
};

// The values both families share at addresses 0 to 6, as `X(name, Name)`: the envelope's
// four, the bend and the vibrato's two.
#define VL_VOICE_COMMON_NAMES(X)                                                                 \
    X(attackDuration, AttackDuration) X(decayDuration, DecayDuration) X(sustainLevel, SustainLevel) \
        X(releaseDuration, ReleaseDuration) X(pitchBend, PitchBend) X(vibratoDepth, VibratoDepth)   \
            X(vibratoRate, VibratoRate)

// The largest parameter address any family uses, plus one.
inline constexpr std::size_t kPolyphonicAddressCount = 32;

// A family's common rows followed by a member's own, as one table. Any thread.
template <std::size_t C, std::size_t N>
constexpr std::array<VLPolyphonicParameter, C + N> joinPolyphonicTables(const std::array<VLPolyphonicParameter, C>& common,
                                                                        const std::array<VLPolyphonicParameter, N>& own) {
    std::array<VLPolyphonicParameter, C + N> table{};
    for (std::size_t i = 0; i < C; ++i) table[i] = common[i];
    for (std::size_t i = 0; i < N; ++i) table[C + i] = own[i];
    return table;
}

// The row of `address` in `table`, or null. Any thread.
constexpr const VLPolyphonicParameter* findPolyphonicRow(std::span<const VLPolyphonicParameter> table,
                                                         AUParameterAddress address) noexcept {
    for (const VLPolyphonicParameter& row : table)
        if (row.tree.address == address) return &row;
    return nullptr;
}
