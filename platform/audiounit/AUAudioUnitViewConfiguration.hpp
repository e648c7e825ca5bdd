#pragma once

// One size a host can show a unit's view at, and whether the host shows its own controller
// beside it.
struct AUAudioUnitViewConfiguration {
    double width = 0;
    double height = 0;
    bool hostHasController = false;
};
