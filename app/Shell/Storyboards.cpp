#include "app/Shell/Storyboards.hpp"

// The registration functions of the screens' files, one per file.
void registerParentStoryboard();
void registerPanelStoryboards();
void registerPopUpStoryboards();
void registerPresetsPanelStoryboard();

void registerStoryboards() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerParentStoryboard();
    registerPanelStoryboards();
    registerPopUpStoryboards();
    registerPresetsPanelStoryboard();
}
