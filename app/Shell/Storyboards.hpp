#pragma once

// Registers every storyboard of the program with the view layer, once; later calls do nothing.
// Each screen's file holds one registration function, called from here. Main thread.
void registerStoryboards();
