/*
 * Gathers the filter family in two parallel forms so that one set of checks can run over all of
 * it. The kernel table describes each DSP kernel at run time: how to make it, its parameter rows
 * and, for some, a parameter step to test. The type list names the matching nodes for typed tests,
 * and the overloads of first and setFirst give those differently named accessors one spelling. The
 * table and the list follow the same order, and a new filter needs an entry in both, plus its pair
 * of overloads.
 */
#pragma once

#include "framework/Common/Nodes/Filters/BandPassButterworthFilter/VLBandPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/BandRejectButterworthFilter/VLBandRejectButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/EqualizerFilter/VLEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/FormantFilter/VLFormantFilter.hpp"
#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/HighPassButterworthFilter/VLHighPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilter.hpp"
#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilter.hpp"
#include "framework/Common/Nodes/Filters/LowShelfParametricEqualizerFilter/VLLowShelfParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/ModalResonanceFilter/VLModalResonanceFilter.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"
#include "framework/Common/Nodes/Filters/PeakingParametricEqualizerFilter/VLPeakingParametricEqualizerFilter.hpp"
#include "framework/Common/Nodes/Filters/ResonantFilter/VLResonantFilter.hpp"
#include "framework/Common/Nodes/Filters/RolandTB303Filter/VLRolandTB303Filter.hpp"
#include "framework/Common/Nodes/Filters/StringResonator/VLStringResonator.hpp"
#include "framework/Common/Nodes/Filters/ThreePoleLowpassFilter/VLThreePoleLowpassFilter.hpp"
#include "framework/Common/Nodes/Filters/ToneComplementFilter/VLToneComplementFilter.hpp"
#include "framework/Common/Nodes/Filters/ToneFilter/VLToneFilter.hpp"

#include <gtest/gtest.h>

#include <span>

namespace filtertest {

// What the shared checks know of one filter family member's kernel.
struct KernelMember {
    // Appears in trace messages and in the names of the shared checks, so it should tell the
    // members apart.
    const char* name;
    // Returns a raw pointer that the caller must take over; the kernel tests wrap it in a
    // unique_ptr at once.
    VLDSPBase* (*make)(int channelCount, double sampleRate);
    // A view, not a copy, of the parameter class's own static table. The checks take the defaults
    // and the limits to test from its rows.
    std::span<const VLNodeParameter> table;
    // Address of the ramp time, which is set in seconds: 0.01 reads back as 441 frames at 44100
    // Hz. The checks treat the next address up as one the kernel does not know, so no parameter
    // may be placed there.
    AUParameterAddress rampDuration;
    // A parameter step whose glide the kit checks (with a constant input of 1), and the
    // largest move of the output between frames it may make; members whose response to a
    // constant does not depend on a parameter, or settles only slowly, have none.
    bool glides;
    // This and the fields below have meaning only when glides is true; otherwise they are all
    // zero.
    AUParameterAddress stepAddress;
    // The parameter moves from this value to stepTo, for example the Moog ladder's resonance from
    // 0 to 0.5.
    float stepFrom;
    float stepTo;
    float maximumJump;
    // Frames the output takes to come to rest after the glide (the filter's own settling).
    std::uint32_t settleFrames;
};

// Builds the entry of a member whose glide is checked. The table and the ramp address come from
// the Parameters type, but the name and the factory are passed by hand. All factories share one
// signature, so the compiler will not notice one that belongs to another filter.
template <class Parameters>
constexpr KernelMember member(const char* name, VLDSPBase* (*make)(int, double), AUParameterAddress stepAddress,
                              float from, float to, float maximumJump, std::uint32_t settleFrames) {
    // The fields are filled by position, so this list must follow the order of declaration in
    // KernelMember. Neighbours of the same type, such as from and to, would swap without an error.
    return {name, make, Parameters::table, Parameters::rampDuration, true, stepAddress, from, to, maximumJump, settleFrames};
}
// The overload for members without a glide check, chosen by the shorter argument list.
template <class Parameters>
constexpr KernelMember member(const char* name, VLDSPBase* (*make)(int, double)) {
    // The 0 given as the step address is also the address of a real parameter, so readers must
    // test glides and not the address.
    return {name, make, Parameters::table, Parameters::rampDuration, false, 0, 0.0f, 0.0f, 0.0f, 0};
}

// The kernel checks loop over this array, so a row added here goes through all of them. Of the
// parametric equalisers only the low shelf has a step: a constant input lies at zero frequency,
// inside the shelf, where the gain acts on it. A peak or a high shelf leaves that frequency
// practically alone, so a change of gain would hardly show.
inline const KernelMember kKernelMembers[] = {
    member<VLMoogLadderParameters>("Moog ladder", createMoogLadderDSP, VLMoogLadderParameters::resonance, 0.0f, 0.5f,
                                   0.01f, 3000),
    member<VLKorgLowPassFilterParameters>("Korg low-pass", createKorgLowPassFilterDSP,
                                          VLKorgLowPassFilterParameters::saturation, 0.0f, 10.0f, 0.01f, 3000),
    member<VLRolandTB303FilterParameters>("TB-303", createRolandTB303FilterDSP, VLRolandTB303FilterParameters::distortion,
                                          0.0f, 4.0f, 0.01f, 3000),
    member<VLThreePoleLowpassFilterParameters>("three-pole low-pass", createThreePoleLowpassFilterDSP,
                                               VLThreePoleLowpassFilterParameters::resonance, 0.0f, 0.5f, 0.01f, 3000),
    member<VLLowPassButterworthFilterParameters>("Butterworth low-pass", createLowPassButterworthFilterDSP),
    member<VLHighPassButterworthFilterParameters>("Butterworth high-pass", createHighPassButterworthFilterDSP),
    member<VLBandPassButterworthFilterParameters>("Butterworth band-pass", createBandPassButterworthFilterDSP),
    member<VLBandRejectButterworthFilterParameters>("Butterworth band-reject", createBandRejectButterworthFilterDSP),
    member<VLToneFilterParameters>("tone", createToneFilterDSP),
    member<VLToneComplementFilterParameters>("tone complement", createToneComplementFilterDSP),
    member<VLStringResonatorParameters>("string resonator", createStringResonatorDSP),
    member<VLResonantFilterParameters>("resonant", createResonantFilterDSP),
    member<VLFormantFilterParameters>("formant", createFormantFilterDSP),
    member<VLModalResonanceFilterParameters>("modal resonance", createModalResonanceFilterDSP),
    member<VLEqualizerFilterParameters>("band equaliser", createEqualizerFilterDSP),
    member<VLPeakingParametricEqualizerFilterParameters>("peaking equaliser", createPeakingParametricEqualizerFilterDSP),
    member<VLLowShelfParametricEqualizerFilterParameters>("low-shelf equaliser", createLowShelfParametricEqualizerFilterDSP,
                                                          VLLowShelfParametricEqualizerFilterParameters::gain, 1.0f, 4.0f,
                                                          0.01f, 3000),
    member<VLHighShelfParametricEqualizerFilterParameters>("high-shelf equaliser", createHighShelfParametricEqualizerFilterDSP),
};

// The member nodes, and the first parameter of each through its own accessors.
using NodeMembers = ::testing::Types<VLMoogLadder, VLKorgLowPassFilter, VLRolandTB303Filter, VLThreePoleLowpassFilter, VLLowPassButterworthFilter, VLHighPassButterworthFilter,
                                     VLBandPassButterworthFilter, VLBandRejectButterworthFilter, VLToneFilter,
                                     VLToneComplementFilter, VLStringResonator, VLResonantFilter, VLFormantFilter,
                                     VLModalResonanceFilter, VLEqualizerFilter, VLPeakingParametricEqualizerFilter,
                                     VLLowShelfParametricEqualizerFilter, VLHighShelfParametricEqualizerFilter>;

// Each pair from here on forwards to the accessors of one node type, and overload resolution picks
// the pair from the argument. A generic test can thus read and set a parameter without knowing
// what the class calls it. The two halves of a pair must name the same parameter, or a value that
// was set would not be the one read back.
inline double first(const VLMoogLadder& n) { return n.cutoffFrequency(); }
// The value is handed on as it is; any limiting is left to the node and its kernel.
inline void setFirst(VLMoogLadder& n, double v) { n.setCutoffFrequency(v); }
inline double first(const VLKorgLowPassFilter& n) { return n.cutoffFrequency(); }
inline void setFirst(VLKorgLowPassFilter& n, double v) { n.setCutoffFrequency(v); }
inline double first(const VLRolandTB303Filter& n) { return n.cutoffFrequency(); }
inline void setFirst(VLRolandTB303Filter& n, double v) { n.setCutoffFrequency(v); }
// The one member whose first parameter is not a frequency. Code that runs over all the types must
// not assume that the value is in hertz.
inline double first(const VLThreePoleLowpassFilter& n) { return n.distortion(); }
inline void setFirst(VLThreePoleLowpassFilter& n, double v) { n.setDistortion(v); }
inline double first(const VLLowPassButterworthFilter& n) { return n.cutoffFrequency(); }
inline void setFirst(VLLowPassButterworthFilter& n, double v) { n.setCutoffFrequency(v); }
inline double first(const VLHighPassButterworthFilter& n) { return n.cutoffFrequency(); }
inline void setFirst(VLHighPassButterworthFilter& n, double v) { n.setCutoffFrequency(v); }
inline double first(const VLBandPassButterworthFilter& n) { return n.centerFrequency(); }
inline void setFirst(VLBandPassButterworthFilter& n, double v) { n.setCenterFrequency(v); }
inline double first(const VLBandRejectButterworthFilter& n) { return n.centerFrequency(); }
inline void setFirst(VLBandRejectButterworthFilter& n, double v) { n.setCenterFrequency(v); }
inline double first(const VLToneFilter& n) { return n.halfPowerPoint(); }
inline void setFirst(VLToneFilter& n, double v) { n.setHalfPowerPoint(v); }
inline double first(const VLToneComplementFilter& n) { return n.halfPowerPoint(); }
inline void setFirst(VLToneComplementFilter& n, double v) { n.setHalfPowerPoint(v); }
inline double first(const VLStringResonator& n) { return n.fundamentalFrequency(); }
inline void setFirst(VLStringResonator& n, double v) { n.setFundamentalFrequency(v); }
inline double first(const VLResonantFilter& n) { return n.frequency(); }
inline void setFirst(VLResonantFilter& n, double v) { n.setFrequency(v); }
inline double first(const VLFormantFilter& n) { return n.centerFrequency(); }
inline void setFirst(VLFormantFilter& n, double v) { n.setCenterFrequency(v); }
inline double first(const VLModalResonanceFilter& n) { return n.frequency(); }
inline void setFirst(VLModalResonanceFilter& n, double v) { n.setFrequency(v); }
inline double first(const VLEqualizerFilter& n) { return n.centerFrequency(); }
inline void setFirst(VLEqualizerFilter& n, double v) { n.setCenterFrequency(v); }
inline double first(const VLPeakingParametricEqualizerFilter& n) { return n.centerFrequency(); }
inline void setFirst(VLPeakingParametricEqualizerFilter& n, double v) { n.setCenterFrequency(v); }
// The low shelf calls this a corner frequency, while the peaking and high-shelf equalisers call
// theirs a center frequency, so the pairs are not interchangeable text.
inline double first(const VLLowShelfParametricEqualizerFilter& n) { return n.cornerFrequency(); }
inline void setFirst(VLLowShelfParametricEqualizerFilter& n, double v) { n.setCornerFrequency(v); }
inline double first(const VLHighShelfParametricEqualizerFilter& n) { return n.centerFrequency(); }
inline void setFirst(VLHighShelfParametricEqualizerFilter& n, double v) { n.setCenterFrequency(v); }

} // namespace filtertest
