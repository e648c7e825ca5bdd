/*
 * Embeds a plug-in's X11 editor in a window on its own X connection and drives it from the calling
 * thread. The window side talks to the server in request and reply pairs: they tell it about
 * windows and also act as barriers, so earlier requests are done when a call returns. The editor
 * side looks up the UI's paths through lilv, hands the window's id and the running instance to
 * suil as features, and then depends on idle calls to make the editor work. What the editor writes
 * comes back through a static callback that records it and updates the instance's control, so the
 * instance must outlive the editor host.
 */
#include "support/LV2EditorHost.hpp"

#include "extension/LV2/LV2Identity.hpp"

#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <suil/suil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace testkit {

namespace {

// xcb hands out replies in malloc memory that the caller must free, and null when a request
// failed; freeing null does nothing, so failed replies need no special path. Keep it as a local
// and do not copy it, since both copies would free the same reply.
template <class Reply> struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// Gives an empty string when the URI is not a file URI. lilv allocates the path, so it is copied
// and then released with lilv's own free.
std::string pathOf(const LilvNode* uri) {
    char* path = lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr);
    std::string text = path ? path : "";
    lilv_free(path);
    return text;
}

// The editor's bundle and binary paths as lilv lists them for the plug-in.
struct EditorFiles {
    std::string bundle, binary;
};

// Empty when the world has no plug-in or the plug-in lists no UI with the editor's URI. The paths
// are copied into strings before the UI list that owns the nodes is freed.
std::optional<EditorFiles> editorFiles(LV2World& world) {
    if (!world.plugin()) return std::nullopt;
    LilvUIs* uis = lilv_plugin_get_uis(world.plugin());
    std::optional<EditorFiles> found;
    LILV_FOREACH(uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        if (std::strcmp(lilv_node_as_uri(lilv_ui_get_uri(ui)), lv2identity::kEditorURI) == 0)
            found = EditorFiles{pathOf(lilv_ui_get_bundle_uri(ui)), pathOf(lilv_ui_get_binary_uri(ui))};
    }
    lilv_uis_free(uis);
    return found;
}

} // namespace

// --- Parent window ---------------------------------------------------------------------------

ParentWindow::ParentWindow(const std::string& display) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    // xcb returns a connection object even on failure, so the error state is tested instead of
    // null. The object stays in `connection_` because it still has to be disconnected.
    if (xcb_connection_has_error(connection_)) return;
    // This takes the first screen of the server, whatever screen number the display string names.
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // The values must follow the order of the mask bits, lowest first: back pixel, then event
    // mask.
    const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1280, 960, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(connection_, window_);
    // Create and map are only queued until now. Waiting for this reply sends them and makes sure
    // the server knows the window before its id goes to an editor on another connection. No reply
    // means there is no such window, so `isOpen()` turns false.
    Freed<xcb_get_geometry_reply_t> sync{xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr)};
    if (!sync) window_ = 0;
}

ParentWindow::~ParentWindow() {
    destroy();
    if (connection_) xcb_disconnect(connection_);
}

void ParentWindow::destroy() {
    if (!window_) return;
    xcb_destroy_window(connection_, window_);
    window_ = 0;
    // A round trip whose answer is not used: once it returns, the server has handled the destroy
    // request, so later queries see the window and its children gone.
    Freed<xcb_get_input_focus_reply_t> sync{xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)};
}

std::vector<std::uint32_t> ParentWindow::children() const {
    std::vector<std::uint32_t> list;
    if (!window_) return list;
    // Asking about a window that no longer exists gives a null reply, which ends as an empty list
    // here and as an empty result in the other queries.
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr)};
    if (!tree) return list;
    const xcb_window_t* ids = xcb_query_tree_children(tree.reply);
    list.assign(ids, ids + xcb_query_tree_children_length(tree.reply));
    return list;
}

std::optional<std::pair<int, int>> ParentWindow::sizeOf(std::uint32_t window) const {
    Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)};
    if (!geometry) return std::nullopt;
    return std::pair<int, int>{geometry->width, geometry->height};
}

std::optional<std::uint32_t> ParentWindow::parentOf(std::uint32_t window) const {
    Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr)};
    if (!tree) return std::nullopt;
    return tree->parent;
}

std::string ParentWindow::classOf(std::uint32_t window) const {
    // The length of 256 counts 32-bit units, so up to 1024 bytes of the property are read.
    Freed<xcb_get_property_reply_t> property{xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr)};
    if (!property) return {};
    const char* text = static_cast<const char*>(xcb_get_property_value(property.reply));
    const int length = xcb_get_property_value_length(property.reply);
    // The class is the second of the two names.
    const std::string names(text, static_cast<std::size_t>(length));
    // For "ed\0Editor\0" the first null is at 2 and the next at 9, so the class is the 9 - 2 - 1 =
    // 6 characters from 3. Without a closing null the count becomes huge and `substr` stops at the
    // end of the string.
    const auto end = names.find('\0');
    return end == std::string::npos ? names : names.substr(end + 1, names.find('\0', end + 1) - end - 1);
}

void ParentWindow::drag(std::uint32_t window, int x, int y, int toX, int toY) const {
    // The pointer passes through the midpoint, so the editor sees movement before the final
    // position: a drag from (10, 20) to (30, 60) sends motion at (20, 40) and then at (30, 60).
    sendPointer(window, {{XCB_BUTTON_PRESS, XCB_EVENT_MASK_BUTTON_PRESS, x, y},
                         {XCB_MOTION_NOTIFY, XCB_EVENT_MASK_BUTTON_1_MOTION, (x + toX) / 2, (y + toY) / 2},
                         {XCB_MOTION_NOTIFY, XCB_EVENT_MASK_BUTTON_1_MOTION, toX, toY},
                         {XCB_BUTTON_RELEASE, XCB_EVENT_MASK_BUTTON_RELEASE, toX, toY}});
}

void ParentWindow::click(std::uint32_t window, int x, int y) const {
    sendPointer(window, {{XCB_BUTTON_PRESS, XCB_EVENT_MASK_BUTTON_PRESS, x, y},
                         {XCB_BUTTON_RELEASE, XCB_EVENT_MASK_BUTTON_RELEASE, x, y}});
}

bool ParentWindow::type(std::uint32_t window, const std::string& text) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::uint8_t first = setup->min_keycode;
    // Both ends of the keycode range count, hence the 1: keycodes 8 to 255 make 248 keys.
    const int count = setup->max_keycode - first + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> map{xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, static_cast<std::uint8_t>(count)), nullptr)};
    if (!map) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.reply);
    const int perKey = map->keysyms_per_keycode;
    // Finds the keycode that yields `sym` and sets `state` to the modifier it needs. The map is
    // one flat array with `perKey` entries for each key, so with a first keycode of 8, a match in
    // row 30 is keycode 38; a match in the second column also needs shift.
    const auto keyFor = [&](xcb_keysym_t sym, std::uint16_t& state) -> std::uint8_t {
        // The first two levels of each key: plain, then with shift.
        for (int k = 0; k < count; ++k)
            for (int level = 0; level < std::min(perKey, 2); ++level)
                if (syms[k * perKey + level] == sym) {
                    state = level == 1 ? XCB_MOD_MASK_SHIFT : 0;
                    return static_cast<std::uint8_t>(first + k);
                }
        // X keycodes start at 8, so 0 is free to mean that no key was found.
        return 0;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    for (const char ch : text) {
        // Latin-1 characters are their own keysyms.
        std::uint16_t state = 0;
        // The cast keeps a byte above 127 from turning negative and then into a huge keysym.
        const std::uint8_t code = keyFor(static_cast<unsigned char>(ch), state);
        // Typing stops at the first character without a key; the events of the characters before
        // it are already queued.
        if (!code) return false;
        for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = code;
            event.root = root;
            event.event = window;
            event.child = XCB_NONE;
            event.state = state;
            event.same_screen = 1;
            // The server delivers the event to clients that selected this mask on the window, and
            // the 0 keeps it from propagating to ancestors.
            xcb_send_event(connection_, 0, window,
                           type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&event));
        }
    }
    xcb_flush(connection_);
    return true;
}

void ParentWindow::sendPointer(std::uint32_t window, const std::vector<PointerStep>& steps) const {
    for (const auto& step : steps) {
        // Press, release and motion events share one layout.
        xcb_button_press_event_t event{};
        event.response_type = step.type;
        // For buttons the detail is the button number, 1 being the left one; for motion 0 means an
        // ordinary motion event.
        event.detail = step.type == XCB_MOTION_NOTIFY ? 0 : 1;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        event.event = window;
        event.child = XCB_NONE;
        event.event_x = static_cast<std::int16_t>(step.x);
        event.event_y = static_cast<std::int16_t>(step.y);
        // The state describes the buttons as they were just before the event, so the press carries
        // none while the motion and the release carry button 1.
        event.state = step.type == XCB_BUTTON_PRESS ? 0 : XCB_BUTTON_MASK_1;
        event.same_screen = 1;
        xcb_send_event(connection_, 0, window, step.mask, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection_);
}

std::uint64_t ParentWindow::pixelDigest(std::uint32_t window) const {
    const auto size = sizeOf(window);
    if (!size) return 0;
    Freed<xcb_get_image_reply_t> image{xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(size->first),
                      static_cast<std::uint16_t>(size->second), ~0u),
        nullptr)};
    if (!image) return 0;
    // FNV-1a over the bytes.
    std::uint64_t digest = 1469598103934665603ull;
    const std::uint8_t* bytes = xcb_get_image_data(image.reply);
    for (int i = 0, n = xcb_get_image_data_length(image.reply); i < n; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
    return digest;
}

int ParentWindow::errors() const {
    // Takes the events that have arrived without waiting for more, and throws away those that are
    // not errors. Response type 0 marks an error of a request without a reply, such as a sent
    // event; failed queries show as null replies and are not counted. The count adds up over
    // calls.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if (event->response_type == 0) ++errors_;
        std::free(event);
    }
    return errors_;
}

// --- Editor host -----------------------------------------------------------------------------

std::optional<std::string> LV2EditorHost::binaryPath(LV2World& world) {
    const auto files = editorFiles(world);
    if (!files) return std::nullopt;
    return files->binary;
}

std::vector<std::string> LV2EditorHost::requiredFeatures(LV2World& world) {
    std::vector<std::string> list;
    LilvNode* ui = lilv_new_uri(world.world(), lv2identity::kEditorURI);
    LilvNode* required = lilv_new_uri(world.world(), LV2_CORE__requiredFeature);
    // The null object is a wildcard: this finds each value stated for the editor's required
    // features in the data the world has loaded.
    LilvNodes* values = lilv_world_find_nodes(world.world(), ui, required, nullptr);
    LILV_FOREACH(nodes, i, values) list.emplace_back(lilv_node_as_uri(lilv_nodes_get(values, i)));
    lilv_nodes_free(values);
    lilv_node_free(required);
    lilv_node_free(ui);
    return list;
}

LV2EditorHost::LV2EditorHost(LV2World& world, LV2Instance& instance, const ParentWindow& parent, Features features)
    : plugin_(instance) {
    const auto files = editorFiles(world);
    // Each early return leaves `instance_` null, which is how a caller sees through `isOpen()`
    // that the editor was not opened.
    if (!files || !instance.instance() || !parent.isOpen()) return;
    host_ = suil_host_new(&LV2EditorHost::write, nullptr, nullptr, nullptr);
    // This and the feature structs below live on the constructor's stack, so they are valid for
    // the editor only while it is being instantiated.
    const LV2_Extension_Data_Feature extensionData{lilv_instance_get_descriptor(instance.instance())->extension_data};
    const LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance.instance())};
    const LV2_Feature dataAccess{LV2_DATA_ACCESS_URI, const_cast<LV2_Extension_Data_Feature*>(&extensionData)};
    // The window id itself travels as the pointer value; nothing is stored at that address.
    const LV2_Feature parentWindow{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent.id()))};
    const LV2_Feature idleInterface{LV2_UI__idleInterface, nullptr};
    std::vector<const LV2_Feature*> offered;
    for (auto f = world.features(); f && *f; ++f) offered.push_back(*f);
    if (features.instanceAccess) offered.push_back(&instanceAccess);
    if (features.dataAccess) offered.push_back(&dataAccess);
    if (features.parent) offered.push_back(&parentWindow);
    offered.push_back(&idleInterface);
    // LV2 feature lists end with a null pointer; the loop above stops before the world's own
    // terminator, so the combined list needs one.
    offered.push_back(nullptr);
    // Container and UI type are both X11, so no toolkit wrapper is needed. `this` comes back as
    // the controller argument of `write`.
    instance_ = suil_instance_new(host_, this, LV2_UI__X11UI, lv2identity::kPluginURI, lv2identity::kEditorURI,
                                  LV2_UI__X11UI, files->bundle.c_str(), files->binary.c_str(), offered.data());
    if (!instance_) return;
    window_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(suil_instance_get_widget(instance_)));
    // Null when the editor has no idle interface; `idle()` then reports 1.
    idle_ = static_cast<const LV2UI_Idle_Interface*>(suil_instance_extension_data(instance_, LV2_UI__idleInterface));
}

LV2EditorHost::~LV2EditorHost() {
    close();
    if (host_) suil_host_free(host_);
}

// May be called again, as the destructor does after a test's own call. The instance goes before
// the suil host it was made with, and `window_` keeps its value so a test can still ask the server
// about the closed window.
void LV2EditorHost::close() {
    if (instance_) suil_instance_free(instance_);
    instance_ = nullptr;
    idle_ = nullptr;
}

int LV2EditorHost::idle() {
    // A nonzero idle result tells an LV2 host that the UI has closed, so an editor that is not
    // open answers the same way.
    if (!instance_ || !idle_) return 1;
    return idle_->idle(suil_instance_get_handle(instance_));
}

bool LV2EditorHost::idleUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        // Idle runs before the condition is tested and the condition before the deadline, so even
        // a timeout of 0 gives the editor one turn.
        idle();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<LV2EditorHost::Write> LV2EditorHost::takeWrites() { return std::exchange(writes_, {}); }

void LV2EditorHost::write(void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                          const void* buffer) {
    auto* self = static_cast<LV2EditorHost*>(controller);
    // Protocol 0 is LV2's plain float control value; writes in other protocols, such as atoms, are
    // neither recorded nor echoed.
    if (protocol != 0 || size != sizeof(float) || !buffer) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    self->writes_.push_back({port, value});
    // A host's port follows what the editor wrote.
    if (port < self->plugin_.controlPortCount()) self->plugin_.control(port) = value;
}

} // namespace testkit
