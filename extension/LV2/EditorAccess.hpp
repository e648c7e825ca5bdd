#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>

// The plug-in's private extension data between its instance and its UI object: the UI holds
// no code of its own beyond this table, so the editor and the unit share one copy of every
// process-wide object.
struct PixtornEditorAccess {
    // Opens the instance's editor in a new child window of `parent` and gives that window's id;
    // null (logged) when it cannot, or when the instance's editor is open already. Returns
    // once the window exists on the server. Host's UI thread.
    void* (*open)(LV2_Handle instance, std::uint32_t parent, LV2UI_Write_Function write,
                  LV2UI_Controller controller, std::uint32_t* window);
    // Asks for one pump of the editor's window and tells the host every parameter change
    // waiting for it; non-zero once the window is gone. Host's UI thread.
    int (*idle)(void* editor);
    // Closes the editor's window, if the instance has not already, and frees the editor.
    // Host's UI thread.
    void (*close)(void* editor);
};
