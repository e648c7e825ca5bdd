/*
 * Ties each built-in processor class to a four-character subtype and gives the registry a factory
 * for it. The factory copies the class's parameter table into a new BuiltInEffectUnit and supplies
 * a maker for its processor. Registration can be repeated directly, or limited to one successful
 * run per process through a once flag.
 */
#include "platform/avfaudio/BuiltInEffects.hpp"

#include "platform/avfaudio/BuiltInEffectUnit.hpp"
#include "platform/avfaudio/BiquadFilterDSP.hpp"
#include "platform/avfaudio/DelayDSP.hpp"
#include "platform/avfaudio/DistortionDSP.hpp"
#include "platform/avfaudio/DynamicsProcessorDSP.hpp"
#include "platform/avfaudio/PeakLimiterDSP.hpp"
#include "platform/avfaudio/ReverbDSP.hpp"
#include "platform/avfaudio/TimePitchDSP.hpp"
#include "platform/avfaudio/VarispeedDSP.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

template <class DSP>
void registerUnit(const char* subType, const char* name) {
    const std::vector<BuiltInParameter> parameters(std::begin(DSP::kParameters), std::end(DSP::kParameters));
    // The factory captures its own copy of the table, because it is kept after this call returns
    // and the local vector is gone.
    AUAudioUnit::registerSubclass(
        [parameters](const AudioComponentDescription& description, AudioComponentInstantiationOptions options) {
            return BuiltInEffectUnit::make(description, options, parameters,
                                           [] { return std::make_unique<DSP>(); });
        },
        builtInEffectDescription(fourCharCode(subType)), name, 1);
}

} // namespace

void registerBuiltInEffectUnits() {
    registerUnit<PeakLimiterDSP>("lmtr", "Peak Limiter");
    registerUnit<DistortionDSP>("dist", "Distortion");
    registerUnit<DelayDSP>("dely", "Delay");
    registerUnit<DynamicsProcessorDSP>("dcmp", "Dynamics Processor");
    registerUnit<ReverbDSP>("rvb2", "Reverb 2");
    registerUnit<VarispeedDSP>("vari", "Varispeed");
    registerUnit<TimePitchDSP>("nutp", "Time Pitch");
    registerUnit<BiquadFilterDSP<BiquadKind::highPass>>("hpas", "High-Pass Filter");
    registerUnit<BiquadFilterDSP<BiquadKind::lowPass>>("lpas", "Low-Pass Filter");
    registerUnit<BiquadFilterDSP<BiquadKind::lowShelf>>("lshf", "Low-Shelf Filter");
    registerUnit<BiquadFilterDSP<BiquadKind::highShelf>>("hshf", "High-Shelf Filter");
}

void ensureBuiltInEffectUnits() {
    // Concurrent callers wait here until the first registration ends. A direct call to
    // registerBuiltInEffectUnits does not touch this flag, so later calls here leave a replaced
    // class as it is.
    static std::once_flag once;
    std::call_once(once, registerBuiltInEffectUnits);
}

} // namespace platform
