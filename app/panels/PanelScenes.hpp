#pragma once

// Registers the storyboards of the sound panels, the LFO panel, the sound browser and the
// locked-sequence notice. Called once from the program's storyboard set-up. Main thread.
void registerPanelStoryboards();
