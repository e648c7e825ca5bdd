#include "framework/Common/Nodes/Effects/Dynamics/VLDynamicsUnitWrapper.hpp"

#include "framework/Common/Internals/AUComponent.hpp"

AudioComponentDescription VLDynamicsUnitWrapper::dynamicsProcessorDescription() {
    return appleEffectComponentDescription(platform::fourCharCode("dcmp"));
}
