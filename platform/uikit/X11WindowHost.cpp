/*
 * Opens an X connection, makes one window on it, and runs traffic both ways between that window
 * and a UIWindow. Inward, `pump` drains the event queue through `handle`, which turns pointer and
 * key events into touches, scrolls and key presses in window coordinates. Outward, `copy` paints
 * parts of the UIWindow's image onto the X window, either when a redraw calls `present` or when
 * the server exposes an area. The flags `open_`, `mapped_` and `pointerDown_` are changed by
 * events and decide what later calls may do. An instance exists only through `open`, and nothing
 * arrives unless the program keeps calling `pump`.
 */
#include "platform/uikit/X11WindowHost.hpp"

#include "platform/uikit/UIPress.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Core modifier bits of an event's state and the key flags they stand for.
constexpr struct {
    unsigned core;
    unsigned flag;
} kModifiers[] = {
    {XCB_MOD_MASK_SHIFT, UIKeyModifierShift},
    {XCB_MOD_MASK_LOCK, UIKeyModifierAlphaShift},
    {XCB_MOD_MASK_CONTROL, UIKeyModifierControl},
    {XCB_MOD_MASK_1, UIKeyModifierAlternate},
    {XCB_MOD_MASK_4, UIKeyModifierCommand},
};

// The server sends only the events selected here, so a new case in `handle` may need its bit
// added. Pointer motion is asked for only while button 1 is held, so plain hovering causes no
// traffic. Structure notify brings the map, unmap, configure and destroy events.
constexpr std::uint32_t kEventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                     XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_BUTTON_1_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW;

// Waits for the server's answer, creating the atom if it does not exist yet. Gives 0 when no reply
// comes; the reply is malloc'd by xcb and freed here.
std::uint32_t internAtom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// Walks every screen, depth and visual in the connection's setup data. The result points into that
// data, so it must not be freed and is valid only until the connection closes.
xcb_visualtype_t* findVisual(xcb_connection_t* c, xcb_visualid_t id) {
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
                if (visuals.data->visual_id == id) return visuals.data;
    return nullptr;
}

std::string utf8(xkb_keysym_t sym) {
    char text[16] = {};
    const int n = xkb_keysym_to_utf8(sym, text, sizeof text);
    // The count includes the terminating zero, so 1 or less means there is no text: "a" gives 2,
    // while a key with no character, such as an arrow, gives 0.
    return n > 1 ? std::string(text) : std::string();
}

} // namespace

X11WindowHost::X11WindowHost(UIWindow& window, xcb_connection_t* connection) : window_(window), connection_(connection) {}

std::unique_ptr<X11WindowHost> X11WindowHost::open(UIWindow& window, const X11WindowOptions& options) {
    platform::uikitRequireMainThread("X11WindowHost::open");
    // The option is used only when both sides are positive: 800 by 0 falls back to the window's
    // bounds.
    const CGSize size = options.size.width > 0 && options.size.height > 0 ? options.size : window.bounds().size;
    // X sizes travel in 16 bits, so the range is checked before `create` narrows them.
    if (!size.isFinite() || size.width < 1 || size.height < 1 || size.width > 32767 || size.height > 32767 ||
        !options.position.isFinite()) {
        platform::uikitError("window: refused an X11 window size or position out of range");
        return nullptr;
    }
    // xcb returns a connection object even on failure, so the error has to be asked for, and the
    // failed object still needs disconnecting.
    xcb_connection_t* connection = xcb_connect(options.display.empty() ? nullptr : options.display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        platform::uikitError("window: cannot connect to the X server" +
                             (options.display.empty() ? std::string() : " \"" + options.display + "\""));
        return nullptr;
    }
    // From here the host owns the connection: if `create` fails, the destructor releases whatever
    // had been made so far.
    std::unique_ptr<X11WindowHost> host(new X11WindowHost(window, connection));
    if (!host->create(options, size)) return nullptr;
    return host;
}

bool X11WindowHost::create(const X11WindowOptions& options, CGSize size) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t parent = options.parent.value_or(screen->root);
    windowId_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->black_pixel, kEventMask};
    const auto w = static_cast<std::uint16_t>(std::lround(size.width));
    const auto h = static_cast<std::uint16_t>(std::lround(size.height));
    // The checked form lets the next step wait for the server's verdict, so a bad parent id fails
    // here and not later as an error event in `pump`.
    const auto cookie = xcb_create_window_checked(
        connection_, XCB_COPY_FROM_PARENT, windowId_, parent, static_cast<std::int16_t>(std::lround(options.position.x)),
        static_cast<std::int16_t>(std::lround(options.position.y)), w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        std::free(error);
        // A zero id tells the destructor there is no window to destroy.
        windowId_ = 0;
        platform::uikitError("window: cannot make an X11 window in the parent window " + std::to_string(parent));
        return false;
    }
    // A child window gets no title and no close protocol; its `deleteAtom_` stays 0, which makes
    // `handle` ignore client messages.
    if (!options.parent) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, windowId_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(options.title.size()), options.title.data());
        const std::uint32_t protocols = internAtom(connection_, "WM_PROTOCOLS");
        deleteAtom_ = internAtom(connection_, "WM_DELETE_WINDOW");
        // Announcing this protocol makes the window manager send a client message when the user
        // closes the window, instead of cutting the connection.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, windowId_, protocols, XCB_ATOM_ATOM, 32, 1, &deleteAtom_);
    }
    // The window copied its visual from its parent, so the actual one is asked for; cairo needs
    // its description to write pixels in the right format.
    auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, windowId_), nullptr);
    xcb_visualtype_t* visual = attributes ? findVisual(connection_, attributes->visual) : nullptr;
    std::free(attributes);
    if (!visual) {
        platform::uikitError("window: the X11 window's visual is unknown");
        return false;
    }
    surface_ = cairo_xcb_surface_create(connection_, windowId_, visual, w, h);
    setUpKeyboard();
    // Uses the rounded size, so the image and the X window match pixel for pixel: a width of 640.6
    // makes both 641. It is set before mapping so that the first drawing already has this size.
    window_.setPixelSize({static_cast<CGFloat>(w), static_cast<CGFloat>(h)});
    xcb_map_window(connection_, windowId_);
    xcb_flush(connection_);
    return true;
}

// A failure at any step leaves `keyState_` null; the window still opens and `key` then drops its
// events.
void X11WindowHost::setUpKeyboard() {
    if (!xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        platform::uikitError("window: the X server has no keyboard extension; keys are not read");
        return;
    }
    xkbContext_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection_);
    if (xkbContext_ && device >= 0)
        keymap_ = xkb_x11_keymap_new_from_device(xkbContext_, connection_, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) keyState_ = xkb_x11_state_new_from_device(keymap_, connection_, device);
    if (!keyState_) platform::uikitError("window: the X server's keymap cannot be read; keys are not read");
}

X11WindowHost::~X11WindowHost() {
    if (keyState_) xkb_state_unref(keyState_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (xkbContext_) xkb_context_unref(xkbContext_);
    if (surface_) {
        // Cairo keeps a device per connection; it must let go before the connection closes.
        cairo_device_t* device = cairo_surface_get_device(surface_);
        cairo_surface_finish(surface_);
        if (device) cairo_device_finish(device);
        cairo_surface_destroy(surface_);
    }
    // Skipped once `open_` is false, since the window may already be destroyed on the server;
    // disconnecting ends the client's resources there anyway.
    if (windowId_ && open_) xcb_destroy_window(connection_, windowId_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

int X11WindowHost::fileDescriptor() const {
    return xcb_get_file_descriptor(connection_);
}

bool X11WindowHost::pump() {
    // Null means either an empty queue or a broken connection, which is why the error is checked
    // after the loop.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        handle(event);
        std::free(event);
    }
    if (open_ && xcb_connection_has_error(connection_)) {
        open_ = false;
        platform::uikitError("window: the connection to the X server is lost");
    }
    if (!open_) return false;
    // Drawing once after the whole queue is drained merges the changes of many events, such as a
    // run of motions, into one pass.
    window_.displayIfNeeded();
    xcb_flush(connection_);
    return open_;
}

void X11WindowHost::present(const std::vector<CGRect>& imageRects) {
    // Nothing is lost by skipping an unmapped window: the image keeps the drawing, and the expose
    // event that follows mapping copies it.
    if (!open_ || !mapped_) return;
    copy(imageRects);
}

void X11WindowHost::copy(const std::vector<CGRect>& imageRects) {
    cairo_surface_t* image = window_.surface();
    if (!image || !surface_) return;
    cairo_t* cr = cairo_create(surface_);
    // Replaces the destination pixels, alpha included, instead of blending over what was there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    // All areas join one path and are filled together; the image is placed at 0, 0 unscaled, so
    // image coordinates are also X window coordinates.
    for (const CGRect& r : imageRects) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_fill(cr);
    cairo_destroy(cr);
    // Two buffers must be emptied in this order: cairo's pending drawing into the connection, then
    // the connection's requests to the server.
    cairo_surface_flush(surface_);
    xcb_flush(connection_);
}

void X11WindowHost::handle(const void* raw) {
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    // Holds a reference until the event is dealt with, because the handlers called below may drop
    // others. The window must therefore be owned by a shared_ptr.
    const auto keep = window_.shared_from_this();
    // The top bit only marks events sent by another client, so it is masked off: 0x82 is handled
    // as 2, a key press. Type 0 is an error, not an event.
    switch (event->response_type & 0x7F) {
    case 0: {
        const auto* error = static_cast<const xcb_generic_error_t*>(raw);
        // Only the first error is logged, so a repeating one cannot flood the log.
        if (!reportedError_)
            platform::uikitError("window: the X server reported error " + std::to_string(error->error_code));
        reportedError_ = true;
        break;
    }
    case XCB_EXPOSE: {
        const auto* e = static_cast<const xcb_expose_event_t*>(raw);
        exposed_ = true;
        // The first expose can come before anything was drawn; this makes the image so there is
        // something to copy.
        if (!window_.surface()) window_.displayIfNeeded();
        copy({CGRect(e->x, e->y, e->width, e->height)});
        break;
    }
    case XCB_MAP_NOTIFY: mapped_ = true; break;
    case XCB_UNMAP_NOTIFY:
        mapped_ = exposed_ = false;
        // With the flag cleared, motions and the release of the cancelled press are ignored until
        // button 1 goes down again.
        pointerDown_ = false;
        window_.cancelAllTouches();
        break;
    case XCB_DESTROY_NOTIFY:
        if (static_cast<const xcb_destroy_notify_event_t*>(raw)->window == windowId_) {
            open_ = mapped_ = false;
            window_.cancelAllTouches();
        }
        break;
    case XCB_CONFIGURE_NOTIFY: {
        const auto* e = static_cast<const xcb_configure_notify_event_t*>(raw);
        if (e->window != windowId_) break;
        const CGSize size{static_cast<CGFloat>(e->width), static_cast<CGFloat>(e->height)};
        // Configure events also come for plain moves; comparing sizes avoids a needless resize.
        // The redraw itself follows at the end of `pump`.
        if (size != window_.pixelSize() && e->width > 0 && e->height > 0) {
            cairo_xcb_surface_set_size(surface_, e->width, e->height);
            window_.setPixelSize(size);
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* e = static_cast<const xcb_client_message_event_t*>(raw);
        if (deleteAtom_ && e->format == 32 && e->data.data32[0] == deleteAtom_) open_ = false;
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto* e = static_cast<const xcb_button_press_event_t*>(raw);
        const CGPoint at = window_.windowPoint({static_cast<CGFloat>(e->event_x), static_cast<CGFloat>(e->event_y)});
        // The core protocol reports wheel steps as presses of buttons 4 to 7. Their releases carry
        // no meaning and are dropped by the button 1 test in the release case.
        switch (e->detail) {
        case 1:
            pointerDown_ = true;
            window_.touchBegan(kPointerTouch, at);
            break;
        // Wheel up and down, left and right: the content follows the finger's way.
        case 4: window_.scrollWheel(at, {0, -kWheelStep}); break;
        case 5: window_.scrollWheel(at, {0, kWheelStep}); break;
        case 6: window_.scrollWheel(at, {-kWheelStep, 0}); break;
        case 7: window_.scrollWheel(at, {kWheelStep, 0}); break;
        default: break;
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = static_cast<const xcb_motion_notify_event_t*>(raw);
        if (pointerDown_)
            window_.touchMoved(kPointerTouch,
                               window_.windowPoint({static_cast<CGFloat>(e->event_x), static_cast<CGFloat>(e->event_y)}));
        break;
    }
    case XCB_BUTTON_RELEASE: {
        const auto* e = static_cast<const xcb_button_release_event_t*>(raw);
        if (e->detail != 1 || !pointerDown_) break;
        pointerDown_ = false;
        window_.touchEnded(kPointerTouch,
                           window_.windowPoint({static_cast<CGFloat>(e->event_x), static_cast<CGFloat>(e->event_y)}));
        break;
    }
    case XCB_LEAVE_NOTIFY:
        // Another client took the pointer: the touch it was making is cancelled.
        if (static_cast<const xcb_leave_notify_event_t*>(raw)->mode == XCB_NOTIFY_MODE_GRAB && pointerDown_) {
            pointerDown_ = false;
            window_.cancelAllTouches();
        }
        break;
    case XCB_KEY_PRESS: key(raw, true); break;
    case XCB_KEY_RELEASE: key(raw, false); break;
    default: break;
    }
}

// Sets the keyboard state from the event, then reads from it the symbol, the typed text and the
// text without modifiers, and passes them on with the flags.
void X11WindowHost::key(const void* raw, bool down) {
    if (!keyState_) return;
    const auto* e = static_cast<const xcb_key_press_event_t*>(raw);
    // The event's own modifier state decides (real key presses and sent events alike);
    // the core modifiers are the keymap's first eight.
    xkb_state_update_mask(keyState_, e->state & 0xFF, 0, 0, 0, 0, (e->state >> 13) & 3);
    const xkb_keycode_t code = e->detail;
    UIKey key;
    key.keyCode = xkb_state_key_get_one_sym(keyState_, code);
    char text[64] = {};
    // Keys that produce no text leave `characters` as it was constructed.
    if (xkb_state_key_get_utf8(keyState_, code, text, sizeof text) > 0) key.characters = text;
    const xkb_keysym_t* plain = nullptr;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(keyState_, code);
    // Level 0 is the key's unshifted symbol, so Shift with the A key gives "A" in `characters` and
    // "a" here. A key without a valid layout is looked up in layout 0.
    if (xkb_keymap_key_get_syms_by_level(keymap_, code, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &plain) > 0)
        key.charactersIgnoringModifiers = utf8(plain[0]);
    for (const auto& m : kModifiers)
        if (e->state & m.core) key.modifierFlags |= m.flag;
    window_.keyPressed(key, down);
}
