/*
 * Forwards adding and removing of render notifies to the unit, which judges the procedure itself;
 * only a missing handle or unit is refused here.
 */
#include "platform/audiounit/AudioUnitRenderNotify.hpp"

#include "platform/audiounit/ComponentInstanceRecord.hpp"

OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData) {
    if (!unit || !unit->unit) return AUStatus::paramErr;
    return unit->unit->addRenderNotify(proc, userData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData) {
    if (!unit || !unit->unit) return AUStatus::paramErr;
    return unit->unit->removeRenderNotify(proc, userData);
}
