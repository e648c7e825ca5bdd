#pragma once

#include <lv2/ui/ui.h>

#include <atomic>
#include <cstdint>
#include <memory>

class AudioUnitViewController;
class ControlThread;
class LatestValueSlots;
class UIWindow;

// One opening of an instance's editor: the view controller's view in a new X11 child window
// of the host's parent, and the host's write function fed from the unit's latest-value slots.
// The window and its views live on the control thread; the host's UI thread only asks for
// pumps and takes the waiting values.
class PixtornEditor : public std::enable_shared_from_this<PixtornEditor> {
public:
    // Opens the editor in a child window of `parent` at the design size; null (logged) when
    // the window cannot be made. Control thread.
    static std::shared_ptr<PixtornEditor> open(std::shared_ptr<ControlThread> control,
                                               const std::shared_ptr<AudioUnitViewController>& viewController,
                                               std::shared_ptr<LatestValueSlots> slots, std::uint32_t parent,
                                               LV2UI_Write_Function write, LV2UI_Controller controller);
    ~PixtornEditor();
    PixtornEditor(const PixtornEditor&) = delete;
    PixtornEditor& operator=(const PixtornEditor&) = delete;

    // The X window's id. Any thread.
    std::uint32_t windowId() const noexcept { return windowId_; }
    // Asks for one pump (requests made before it runs coalesce), then writes each value waiting
    // in the slots to its port. Non-zero once closed or once the window is gone. Host's UI thread.
    int idle();
    // Takes the view out of the window and destroys the window; later calls do nothing. Waits
    // for the control thread. Any thread but the render thread.
    void close();
    bool isOpen() const noexcept { return !closed_.load(std::memory_order_acquire); }
    // Pumps asked for that have not yet run (at most one). Any thread.
    bool isPumpRequested() const noexcept { return pumpRequested_.load(std::memory_order_acquire); }

private:
    PixtornEditor(std::shared_ptr<ControlThread> control, std::shared_ptr<AudioUnitViewController> viewController,
                  std::shared_ptr<LatestValueSlots> slots, LV2UI_Write_Function write, LV2UI_Controller controller);
    bool makeWindow(std::uint32_t parent);
    void pump();
    void closeOnControlThread();

    std::shared_ptr<ControlThread> control_;
    std::shared_ptr<AudioUnitViewController> viewController_;
    std::shared_ptr<LatestValueSlots> slots_;
    const LV2UI_Write_Function write_;
    const LV2UI_Controller controller_;
    std::shared_ptr<UIWindow> window_;
    std::uint32_t windowId_ = 0;
    std::atomic<bool> pumpRequested_{false};
    std::atomic<bool> windowGone_{false};
    std::atomic<bool> closed_{false};
};
