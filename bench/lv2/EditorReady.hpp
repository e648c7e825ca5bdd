#pragma once

#include "support/LV2EditorHost.hpp"
#include "support/LV2PluginHost.hpp"

#include <benchmark/benchmark.h>

// Whether an editor benchmark can run: the plug-in loaded, an X server answers at $DISPLAY
// and the editor opened in its parent window; otherwise the benchmark is skipped with the
// reason. An open editor has had one idle.
inline bool editorReady(benchmark::State& state, bool pluginLoaded, const testkit::ParentWindow& parent,
                        testkit::LV2EditorHost& editor) {
    if (!pluginLoaded || !parent.isOpen()) {
        state.SkipWithError("needs the plug-in and an X server at DISPLAY");
        return false;
    }
    if (!editor.isOpen()) {
        state.SkipWithError("the editor did not open");
        return false;
    }
    editor.idle();
    return true;
}
