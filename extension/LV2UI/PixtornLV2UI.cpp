// The plug-in's editor as an LV2 X11 UI. This object holds no editor of its own: it finds the
// instance through instance access and the editor in the plug-in's shared object through data
// access, so the editor and the unit share every process-wide object. It exports only
// `lv2ui_descriptor`.

#include "extension/LV2/EditorAccess.hpp"
#include "extension/LV2/LV2Identity.hpp"

#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// What the host holds for one opening: the plug-in's table and the editor it opened.
struct Shell {
    const PixtornEditorAccess* access;
    void* editor;
};

const LV2_Feature* featureNamed(const LV2_Feature* const* features, const char* uri) {
    for (auto f = features; f && *f; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return *f;
    return nullptr;
}

LV2UI_Handle refuse(const char* why) {
    std::fprintf(stderr, "%s: no editor: %s\n", lv2identity::kEditorName, why);
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginURI, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!pluginURI || std::strcmp(pluginURI, lv2identity::kPluginURI) != 0) return refuse("the plug-in is not Pixtorn");
    const LV2_Feature* instance = featureNamed(features, LV2_INSTANCE_ACCESS_URI);
    const LV2_Feature* dataAccess = featureNamed(features, LV2_DATA_ACCESS_URI);
    const LV2_Feature* parent = featureNamed(features, LV2_UI__parent);
    if (!instance || !instance->data) return refuse("the host offers no instance access");
    if (!dataAccess || !dataAccess->data) return refuse("the host offers no data access");
    if (!parent) return refuse("the host offers no parent window");
    if (!write || !widget) return refuse("the host offers no write function or widget");
    const auto* extensionData = static_cast<const LV2_Extension_Data_Feature*>(dataAccess->data);
    const auto* access =
        extensionData->data_access ? static_cast<const PixtornEditorAccess*>(extensionData->data_access(lv2identity::kEditorAccessURI)) : nullptr;
    if (!access) return refuse("the instance offers no editor");
    std::uint32_t window = 0;
    const auto parentWindow = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent->data));
    void* editor = access->open(static_cast<LV2_Handle>(instance->data), parentWindow, write, controller, &window);
    if (!editor) return nullptr;
    auto* shell = new (std::nothrow) Shell{access, editor};
    if (!shell) {
        access->close(editor);
        return refuse("out of memory");
    }
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(window));
    if (const LV2_Feature* resize = featureNamed(features, LV2_UI__resize); resize && resize->data) {
        const auto* host = static_cast<const LV2UI_Resize*>(resize->data);
        if (host->ui_resize)
            host->ui_resize(host->handle, static_cast<int>(lv2identity::kEditorWidth),
                            static_cast<int>(lv2identity::kEditorHeight));
    }
    return shell;
}

void cleanup(LV2UI_Handle handle) {
    auto* shell = static_cast<Shell*>(handle);
    if (!shell) return;
    shell->access->close(shell->editor);
    delete shell;
}

// Port values the host sends are not applied here: the unit takes the host's changes in its
// own run, and the screen follows the unit.
void portEvent(LV2UI_Handle, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}

int idle(LV2UI_Handle handle) {
    auto* shell = static_cast<Shell*>(handle);
    return shell ? shell->access->idle(shell->editor) : 1;
}

const LV2UI_Idle_Interface idleInterface{idle};

const void* extensionData(const char* uri) {
    return uri && std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

const LV2UI_Descriptor descriptor{lv2identity::kEditorURI, instantiate, cleanup, portEvent, extensionData};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
