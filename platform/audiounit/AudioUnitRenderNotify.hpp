#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/AudioUnitTypes.hpp"

// Render notifies on a unit's handle, in the platform's C shape: the procedure is
// called on the render thread before (PreRender) and after (PostRender) each render
// call of the unit, with the unit's output list. Control thread.

// Adds a render notify; -50 for a null handle or procedure. The same procedure and
// context twice are added once.
OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData);

// Removes the render notify with this procedure and context; -50 for a null handle or
// when there is none. Returns once no render call can reach the procedure.
OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData);
