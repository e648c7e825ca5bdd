#pragma once

#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"

#include <gtest/gtest.h>

#include <span>

namespace filtertest {

// What the shared checks know of one filter family member's kernel.
struct KernelMember {
    const char* name;
    VLDSPBase* (*make)(int channelCount, double sampleRate);
    std::span<const VLNodeParameter> table;
    AUParameterAddress rampDuration;
    // A parameter step whose glide the kit checks (with a constant input of 1), and the
    // largest move of the output between frames it may make.
    AUParameterAddress stepAddress;
    float stepFrom;
    float stepTo;
    float maximumJump;
    // Frames the output takes to come to rest after the glide (the filter's own settling).
    std::uint32_t settleFrames;
};

template <class Parameters>
constexpr KernelMember member(const char* name, VLDSPBase* (*make)(int, double), AUParameterAddress stepAddress,
                              float from, float to, float maximumJump, std::uint32_t settleFrames) {
    return {name, make, Parameters::table, Parameters::rampDuration, stepAddress, from, to, maximumJump, settleFrames};
}

inline const KernelMember kKernelMembers[] = {
    member<VLMoogLadderParameters>("Moog ladder", createMoogLadderDSP, VLMoogLadderParameters::resonance, 0.0f, 0.5f,
                                   0.01f, 3000),
};

// The member nodes, and the first parameter of each through its own accessors.
using NodeMembers = ::testing::Types<VLMoogLadder>;

inline double first(const VLMoogLadder& n) { return n.cutoffFrequency(); }
inline void setFirst(VLMoogLadder& n, double v) { n.setCutoffFrequency(v); }

} // namespace filtertest
