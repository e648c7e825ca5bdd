#pragma once

// Registers the storyboards "PopUps" and "About" with the view layer (again when called again).
// Main thread.
void registerPopUpStoryboards();
