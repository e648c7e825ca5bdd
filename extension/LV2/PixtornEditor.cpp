#include "extension/LV2/PixtornEditor.hpp"

#include "extension/AudioUnit/AudioUnitViewController.hpp"
#include "extension/AudioUnit/LatestValueSlots.hpp"
#include "extension/LV2/ControlThread.hpp"
#include "extension/LV2/LV2Identity.hpp"

#include "app/Shell/ParentController.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/X11WindowHost.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The size hints' flags: the program's own size, and a minimum and maximum size.
constexpr std::uint32_t kProgramSizeHint = 1u << 3;
constexpr std::uint32_t kMinimumSizeHint = 1u << 4;
constexpr std::uint32_t kMaximumSizeHint = 1u << 5;

std::uint32_t atomNamed(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// The class "Kestro_AU" as instance and class name, and the design size as the only size.
void describeWindow(xcb_connection_t* c, std::uint32_t window) {
    const std::string names = std::string(lv2identity::kEditorWindowClass) + '\0' + lv2identity::kEditorWindowClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(names.size()), names.data());
    std::uint32_t hints[18] = {};
    hints[0] = kProgramSizeHint | kMinimumSizeHint | kMaximumSizeHint;
    hints[3] = lv2identity::kEditorWidth;
    hints[4] = lv2identity::kEditorHeight;
    hints[5] = hints[7] = lv2identity::kEditorWidth;
    hints[6] = hints[8] = lv2identity::kEditorHeight;
    if (const std::uint32_t normalHints = atomNamed(c, "WM_NORMAL_HINTS"))
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, normalHints, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(c);
}

} // namespace

PixtornEditor::PixtornEditor(std::shared_ptr<ControlThread> control,
                             std::shared_ptr<AudioUnitViewController> viewController,
                             std::shared_ptr<LatestValueSlots> slots, LV2UI_Write_Function write,
                             LV2UI_Controller controller)
    : control_(std::move(control)), viewController_(std::move(viewController)), slots_(std::move(slots)),
      write_(write), controller_(controller) {}

std::shared_ptr<PixtornEditor> PixtornEditor::open(std::shared_ptr<ControlThread> control,
                                                   const std::shared_ptr<AudioUnitViewController>& viewController,
                                                   std::shared_ptr<LatestValueSlots> slots, std::uint32_t parent,
                                                   LV2UI_Write_Function write, LV2UI_Controller controller) {
    std::shared_ptr<PixtornEditor> editor(
        new PixtornEditor(std::move(control), viewController, std::move(slots), write, controller));
    if (!editor->makeWindow(parent)) return nullptr;
    return editor;
}

bool PixtornEditor::makeWindow(std::uint32_t parent) {
    X11WindowOptions options;
    options.size = {static_cast<CGFloat>(lv2identity::kEditorWidth), static_cast<CGFloat>(lv2identity::kEditorHeight)};
    options.parent = parent;
    auto window = UIWindow::x11(CGRect(0, 0, options.size.width, options.size.height), options);
    auto* host = window ? dynamic_cast<X11WindowHost*>(window->host()) : nullptr;
    if (!host) {
        VLLog("Pixtorn LV2: no editor: its window could not be made in the host's window " + std::to_string(parent));
        return false;
    }
    window_ = std::move(window);
    windowId_ = host->windowId();
    describeWindow(host->connection(), windowId_);
    // The first opening loads the view; a later one re-hosts it with its panels as they were.
    const auto& view = viewController_->view();
    view->setFrame(window_->bounds());
    window_->addSubview(view);
    if (auto screen = viewController_->parentController()) {
        // The panel shown appears with the screen, and binds its controls to the engine
        // owner handed over.
        screen->viewWillAppear(false);
        screen->viewDidAppear(false);
    }
    // What the unit applied before the editor opened is no change the editor made.
    slots_->clearPending();
    return true;
}

PixtornEditor::~PixtornEditor() = default;

int PixtornEditor::idle() {
    if (closed_.load(std::memory_order_acquire)) return 1;
    if (!pumpRequested_.exchange(true, std::memory_order_acq_rel)) {
        std::weak_ptr<PixtornEditor> weak = weak_from_this();
        RunLoop::main().perform([weak] {
            if (auto self = weak.lock()) self->pump();
        });
    }
    slots_->take([this](std::size_t port, float value) {
        write_(controller_, static_cast<std::uint32_t>(port), sizeof(float), 0, &value);
    });
    return windowGone_.load(std::memory_order_acquire) ? 1 : 0;
}

void PixtornEditor::pump() {
    pumpRequested_.store(false, std::memory_order_release);
    if (!window_ || !window_->host()) return;
    if (!window_->host()->pump()) windowGone_.store(true, std::memory_order_release);
}

void PixtornEditor::close() {
    if (closed_.exchange(true, std::memory_order_acq_rel)) return;
    control_->run([this] { closeOnControlThread(); });
}

void PixtornEditor::closeOnControlThread() {
    if (!viewController_) return;
    if (auto screen = viewController_->parentController()) {
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
    }
    if (viewController_->isViewLoaded()) viewController_->view()->removeFromSuperview();
    // Destroying the window touches only the editor's own connection: a parent the host
    // destroyed first raises nothing in the host.
    window_.reset();
    // The instance's view controller, and the unit it holds, go with the instance.
    viewController_.reset();
    pumpRequested_.store(false, std::memory_order_release);
}
