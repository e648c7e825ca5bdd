// The plug-in's LV2 entry points: the descriptor the shared object exports, and the state
// interface. Every call that may throw is caught here; nothing crosses into the host.

#include "extension/LV2/LV2Identity.hpp"
#include "extension/LV2/PixtornEditor.hpp"
#include "extension/LV2/PixtornLV2.hpp"

#include <cstdio>
#include <exception>
#include <string_view>

namespace {

PixtornLV2* instanceOf(LV2_Handle handle) { return static_cast<PixtornLV2*>(handle); }

// Call this only from inside a catch handler: the bare throw raises the current exception again to
// learn its type, and with none in flight it would end the process.
void reportFailure(const char* call) {
    try {
        throw;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s failed: %s\n", lv2identity::kPluginName, call, error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: %s failed\n", lv2identity::kPluginName, call);
    }
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) {
    try {
        // Ownership passes to the host as a bare handle; cleanup turns it back into the object and
        // deletes it.
        return PixtornLV2::create(sampleRate, features).release();
    } catch (...) {
        reportFailure("instantiate");
        return nullptr;
    }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) { instanceOf(handle)->connectPort(port, data); }

void activate(LV2_Handle) {}

void run(LV2_Handle handle, uint32_t frames) { instanceOf(handle)->run(frames); }

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    try {
        delete instanceOf(handle);
    } catch (...) {
        reportFailure("cleanup");
    }
}

// A state call's status, or an error status when it throws.
template <class Call> LV2_State_Status guardedStateCall(const char* name, Call call) {
    try {
        return call();
    } catch (...) {
        reportFailure(name);
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                      const LV2_Feature* const*) {
    return guardedStateCall("save", [&] { return instanceOf(handle)->save(store, state); });
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                         const LV2_Feature* const*) {
    return guardedStateCall("restore", [&] { return instanceOf(handle)->restore(retrieve, state); });
}

// The fields are filled by position, so save has to come before restore.
const LV2_State_Interface stateInterface{save, restore};

// --- The editor's private interface: the UI object's handle holds one editor ---

using EditorHandle = std::shared_ptr<PixtornEditor>;

// Gives an owning handle for idleEditor and closeEditor, or null when an argument is missing, the
// instance yields no editor or something throws.
void* openEditor(LV2_Handle handle, std::uint32_t parent, LV2UI_Write_Function write, LV2UI_Controller controller,
                 std::uint32_t* window) {
    try {
        if (!handle || !write) return nullptr;
        auto editor = instanceOf(handle)->openEditor(parent, write, controller);
        if (!editor) return nullptr;
        // The id has to be read before the next line moves the editor pointer away.
        if (window) *window = editor->windowId();
        // The host can hold only a plain pointer, so the shared pointer itself goes on the heap.
        // It keeps the editor alive until closeEditor deletes it, even if the instance drops its
        // own reference first.
        return new EditorHandle(std::move(editor));
    } catch (...) {
        reportFailure("opening the editor");
        return nullptr;
    }
}

int idleEditor(void* editor) {
    try {
        // A null handle counts as a window already gone, hence 1.
        return editor ? (*static_cast<EditorHandle*>(editor))->idle() : 1;
    } catch (...) {
        reportFailure("the editor's idle");
        // After an exception the editor is also reported as gone, so that the host can stop
        // calling idle.
        return 1;
    }
}

void closeEditor(void* editor) {
    if (!editor) return;
    auto* held = static_cast<EditorHandle*>(editor);
    try {
        (*held)->close();
    } catch (...) {
        reportFailure("closing the editor");
    }
    // Placed after the try block so that the handle is freed even when close throws. The editor
    // itself goes only with its last shared owner.
    delete held;
}

const PixtornEditorAccess editorAccessTable{openEditor, idleEditor, closeEditor};

const void* extensionData(const char* uri) {
    // A null name is replaced first, because building a string_view from a null pointer is
    // undefined. The view then compares characters, so the host's string need not be the same
    // pointer as ours.
    const std::string_view name(uri ? uri : "");
    if (name == LV2_STATE__interface) return &stateInterface;
    if (name == lv2identity::kEditorAccessURI) return &editorAccessTable;
    return nullptr;
}

// Filled by position in the order LV2 declares the members. It has static storage, so the pointer
// handed to the host stays valid while the library is loaded.
const LV2_Descriptor descriptor{lv2identity::kPluginURI, instantiate, connectPort, activate, run,
                                deactivate,              cleanup,     extensionData};

} // namespace

// The table is local to this file, so this accessor is how other code reaches the same one that
// extensionData returns.
const PixtornEditorAccess& PixtornLV2::editorAccess() noexcept { return editorAccessTable; }

// A host counts up from 0 until it gets null, so index 0 gives the one plug-in and index 1 ends
// the list. C linkage and default visibility let the host find the symbol by its plain name.
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
