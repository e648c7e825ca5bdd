#pragma once

#include "platform/uikit/CGDisplayList.hpp"

#include <vector>

// A text a recording draws, measured as it shows: where the ink of its laid-out lines
// stands in the recording's device space, and what the clips in force then leave of it. A
// canvas clips a text to its run's rectangle where the ink reaches past it, and draws an
// ellipsis for the lines a truncating run leaves out. Main thread.
struct CGDrawnText {
    const CGTextRun* run = nullptr;
    CGRect ink;                  // in device space; null for a text that puts no ink down
    bool truncated = false;      // the layout left characters out for an ellipsis
    bool insideRect = true;      // all the ink lies inside the run's rectangle
    CGRect clip;                 // the clips in force (their bounding boxes), in device space

    // Whether the whole text shows inside `bounds` (the recording's, in device space): not
    // truncated, and its ink inside its rectangle, the clips and `bounds` (half a point of slack).
    bool showsWhole(const CGRect& bounds) const;
};

// Every text `list` draws, in order, measured.
std::vector<CGDrawnText> drawnTexts(const CGDisplayList& list);
