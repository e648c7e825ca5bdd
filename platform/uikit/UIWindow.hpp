#pragma once

#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindowHost.hpp"

#include <map>
#include <memory>
#include <vector>

class UIImage;
typedef struct _cairo_surface cairo_surface_t;

// The root of a view tree and the place it is shown. A window draws its tree into its
// own image, redrawing only the damaged areas, once per turn of the main run loop
// after anything changed (layout first, then the draw passes of marked views, then the
// composite); it delivers touches and key presses and keeps its first responder. Each
// window keeps its own state. Main thread.
class UIWindow : public UIView, public CALayerHost {
public:
    // A window that draws only into its image (tests, off-screen rendering).
    static std::shared_ptr<UIWindow> headless(const CGRect& frame);

    // A window shown in an X11 window, top-level or the child of `options.parent`, its
    // bounds (`frame`'s size: the design) scaled to the X window's size. Null (logged)
    // when the server or the parent cannot be reached.
    static std::shared_ptr<UIWindow> x11(const CGRect& frame, const X11WindowOptions& options = {});

    UIWindow();
    ~UIWindow() override;

    // Where the window is shown besides its image; null for a headless window.
    UIWindowHost* host() const noexcept { return host_.get(); }

    UIWindow* asWindow() noexcept override { return this; }
    UIWindow* responderWindow() const override { return const_cast<UIWindow*>(this); }

    // Runs the layout pass, the draw passes and the composite now, if anything is pending.
    void displayIfNeeded();
    // True while a pass is scheduled on the main run loop.
    bool isUpdateScheduled() const noexcept { return scheduled_; }
    // The areas (window coordinates) the last composite redrew.
    const std::vector<CGRect>& lastRedrawnRects() const noexcept { return lastRedrawn_; }
    std::size_t compositeCount() const noexcept { return composites_; }

    // The size of the image the window is shown in (its host window's size); the bounds
    // (the design) are scaled uniformly to fit it and centred. Zero, the default, is the
    // bounds' own size. Refused (logged, unchanged) when negative or not finite.
    CGSize pixelSize() const noexcept;
    bool setPixelSize(CGSize size);
    // Maps window coordinates into the image.
    CGAffineTransform designTransform() const noexcept;
    // An image point (host input) in window coordinates.
    CGPoint windowPoint(CGPoint imagePoint) const noexcept;

    // A copy of what the window shows, after any pending pass.
    std::shared_ptr<const UIImage> snapshot();
    // The image the window composites into (owned by the window).
    cairo_surface_t* surface() const noexcept { return surface_; }

    // First responder.
    UIResponder* firstResponder() const noexcept { return firstResponder_; }
    // Makes `responder` (null: none) the first responder, after the current one resigns.
    bool makeFirstResponder(UIResponder* responder);

    // Input, in window coordinates; touches are named by the caller's identifiers.
    void touchBegan(int identifier, CGPoint location);
    void touchMoved(int identifier, CGPoint location);
    void touchEnded(int identifier, CGPoint location);
    void touchCancelled(int identifier);
    // Cancels every touch (a lost pointer grab).
    void cancelAllTouches();
    // A wheel turn over `location`: the innermost scroll view under it that can still move
    // that way scrolls by `delta` points. False when none moved.
    bool scrollWheel(CGPoint location, CGVector delta);
    // A key press goes to the first responder (or the window) and up the responder chain.
    void keyPressed(const UIKey& key, bool down);

    // CALayerHost.
    void layerTreeDamaged(const CGRect& rootRect) override;
    void layerTreeNeedsUpdate() override;

protected:
    void initWithFrame(const CGRect& frame) override;
    // The surface resized to the window's bounds (the window back-end may override).
    virtual void prepareSurface();
    // Shows the redrawn areas, in image coordinates: the host copies them to the screen.
    virtual void present(const std::vector<CGRect>& imageRects);

private:
    void schedule();
    void displayLayers(CALayer& layer);
    void deliver(const std::shared_ptr<UITouch>& touch, UITouch::Phase phase);
    UITouchSet activeTouches() const;
    std::shared_ptr<UITouch> touchNamed(int identifier) const;

    cairo_surface_t* surface_ = nullptr;
    CGSize pixelSize_;
    std::vector<CGRect> damage_;
    std::vector<CGRect> lastRedrawn_;
    std::size_t composites_ = 0;
    bool scheduled_ = false;
    UIResponder* firstResponder_ = nullptr;
    // Touches on the window by identifier, and the order they began in.
    std::map<int, std::shared_ptr<UITouch>> touches_;
    std::vector<int> touchOrder_;
    // Touches whose view was cancelled because a recogniser took them over.
    std::vector<UITouch*> takenOver_;
    std::unique_ptr<UIWindowHost> host_;
};
