#pragma once

#include "support/LV2PluginHost.hpp"

#include <lv2/ui/ui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SuilHostImpl;
struct SuilInstanceImpl;
struct xcb_connection_t;

// A host's side of the plug-in's editor for the tests: a parent window of the test's own on
// the X server, the UI lilv finds for the plug-in instantiated into it through suil, the
// host's write function recorded (and echoed to the instance's control port, as hosts do),
// and the UI's idle called from the test's thread.
namespace testkit {

// A top-level window a host would embed editors in, on a connection of its own.
class ParentWindow {
public:
    // A mapped window on `display` (empty: $DISPLAY's); `isOpen()` is false without a server.
    explicit ParentWindow(const std::string& display = {});
    ~ParentWindow();
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    bool isOpen() const noexcept { return window_ != 0; }
    std::uint32_t id() const noexcept { return window_; }
    // Destroys the window (and so every child of it) now.
    void destroy();

    // What the server says of another window: its children, size, parent and class.
    std::vector<std::uint32_t> children() const;
    std::optional<std::pair<int, int>> sizeOf(std::uint32_t window) const;
    std::optional<std::uint32_t> parentOf(std::uint32_t window) const;
    std::string classOf(std::uint32_t window) const;
    // A left-button drag in `window` from one point to another, sent as synthetic events (as
    // hosts forward them).
    void drag(std::uint32_t window, int x, int y, int toX, int toY) const;
    // A left-button press and release at one point of `window`, sent as synthetic events.
    void click(std::uint32_t window, int x, int y) const;
    // Presses and releases the keys that type `text` (plain ASCII letters, digits and spaces)
    // on the server's keyboard map, sent to `window` as synthetic events (as hosts forward
    // keys); false when a character has no key.
    bool type(std::uint32_t window, const std::string& text) const;
    // A digest of `window`'s pixels as the server holds them; 0 when they cannot be read.
    std::uint64_t pixelDigest(std::uint32_t window) const;
    // X errors this connection received.
    int errors() const;

private:
    struct PointerStep {
        std::uint8_t type;
        std::uint32_t mask;
        int x, y;
    };
    void sendPointer(std::uint32_t window, const std::vector<PointerStep>& steps) const;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    mutable int errors_ = 0;
};

// The host features an editor host offers; a test leaves one out to see the editor refused.
struct EditorFeatures {
    bool instanceAccess = true;
    bool dataAccess = true;
    bool parent = true;
};

// The editor of one instance, opened through suil in a parent window.
class LV2EditorHost {
public:
    struct Write {
        std::uint32_t port = 0;
        float value = 0;
    };
    using Features = EditorFeatures;

    LV2EditorHost(LV2World& world, LV2Instance& instance, const ParentWindow& parent, Features features = EditorFeatures());
    ~LV2EditorHost();
    LV2EditorHost(const LV2EditorHost&) = delete;
    LV2EditorHost& operator=(const LV2EditorHost&) = delete;

    // The binary of the editor lilv lists for the plug-in, and the features the editor requires.
    static std::optional<std::string> binaryPath(LV2World& world);
    static std::vector<std::string> requiredFeatures(LV2World& world);

    bool isOpen() const noexcept { return instance_ != nullptr; }
    // The editor's X window, as the UI gave it to the host.
    std::uint32_t windowId() const noexcept { return window_; }
    // Calls the UI's idle; its result.
    int idle();
    // Calls idle until `condition` holds (a generous bound ends a hung wait).
    bool idleUntil(const std::function<bool()>& condition, double timeoutSeconds = 30.0);
    // The writes recorded since the last call.
    std::vector<Write> takeWrites();
    // The host's cleanup of the UI.
    void close();

private:
    static void write(void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void* buffer);

    LV2Instance& plugin_;
    SuilHostImpl* host_ = nullptr;
    SuilInstanceImpl* instance_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    std::uint32_t window_ = 0;
    std::vector<Write> writes_;
};

} // namespace testkit
