/*
 * Gives window tests their access to the X server named by DISPLAY. The probe opens a short-lived
 * connection, pumping and reading back go through the window's own host, and the parent window
 * keeps a separate connection for its lifetime. Replies that xcb allocates are released here with
 * free.
 */
#include "X11TestSupport.hpp"

#include "support/Waiting.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace uikit_test {

std::string x11Unavailable() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no DISPLAY is set";
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the connection is closed either way.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    return failed ? std::string("no X server answers on ") + display : std::string();
}


X11WindowHost& x11Host(UIWindow& window) {
    return static_cast<X11WindowHost&>(*window.host());
}

bool pumpUntil(std::initializer_list<UIWindow*> windows, const std::function<bool()>& condition) {
    return testkit::waitUntil([&] {
        // Hosts are pumped before each check, so the condition sees the effect of events that have
        // already arrived.
        for (UIWindow* w : windows) w->host()->pump();
        return condition();
    });
}

std::shared_ptr<const UIImage> readBack(UIWindow& window) {
    X11WindowHost& host = x11Host(window);
    xcb_connection_t* c = host.connection();
    // The size comes from the server, so the image request matches the window as it is there.
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, host.windowId()), nullptr);
    if (!geometry) return nullptr;
    const int w = geometry->width, h = geometry->height;
    std::free(geometry);
    auto* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, host.windowId(), 0, 0, static_cast<std::uint16_t>(w),
                         static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    if (!reply) return nullptr;
    // A 24-bit true-colour window: four bytes a pixel, blue, green, red and padding.
    const int length = xcb_get_image_data_length(reply);
    // A 200 by 100 window needs 80,000 bytes. A shorter reply is not in the four-byte layout, and
    // the loop below would read past its end.
    if (length < w * h * 4) {
        std::free(reply);
        return nullptr;
    }
    const std::uint8_t* data = xcb_get_image_data(reply);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo wants a flush before its pixels are written directly and a mark_dirty afterwards.
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Source rows are packed at w * 4 bytes, while cairo's rows are `stride` bytes apart.
            std::uint32_t pixel;
            std::memcpy(&pixel, data + (y * w + x) * 4, 4);
            // The padding byte sits where ARGB32 keeps alpha. Filling it makes the pixel opaque:
            // 0x00FF0000 becomes 0xFFFF0000, solid red.
            pixel |= 0xFF000000u;
            std::memcpy(out + y * stride + x * 4, &pixel, 4);
        }
    cairo_surface_mark_dirty(surface);
    std::free(reply);
    return UIImage::fromSurface(surface);
}

bool xdotool(const std::string& arguments) {
    // The line is run by a shell, so callers must quote arguments that contain spaces or special
    // characters.
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

X11ParentWindow::X11ParentWindow(int x, int y, int width, int height) {
    connection_ = xcb_connect(nullptr, nullptr);
    // `id_` stays 0 here, which tells the destructor that there is no window to destroy.
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    id_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection_, id_);
    // The reply is not used. Waiting for it ensures that the server has handled the create and map
    // requests, so other connections can use the id once the constructor returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

X11ParentWindow::~X11ParentWindow() {
    if (id_) xcb_destroy_window(connection_, id_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

} // namespace uikit_test
