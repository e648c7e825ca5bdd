/*
 * Manages a controller's view, its place among parents and children, and the controller it
 * presents. The view is made when first asked for, and view and controller are linked both ways,
 * so replacing or destroying either side's owner must clear the back link. Children and the
 * presented controller are held strongly, parents and presenters weakly, which avoids ownership
 * cycles. Presenting puts the other controller's view in an overlay on the window, and dismissing
 * undoes this from the presenter's side.
 */
#include "platform/uikit/UIViewController.hpp"

#include "platform/uikit/FirstResponderRegistry.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/DispatchQueue.hpp"

#include <algorithm>

namespace {

constexpr CGFloat kPopoverMargin = 8;
constexpr CGSize kDefaultPopoverSize{320, 480};

// Covers the window under a pop-over: a touch that begins on it (outside the pop-over)
// dismisses the pop-over.
class PopoverCatcher : public UIView {
public:
    std::function<void()> onTouchOutside;
    // Touches that the pop-over's own views pass up the responder chain are not outside.
    void touchesBegan(const UITouchSet& touches, const UIEvent*) override {
        const bool outside = !touches.empty() && touches.front()->view().get() == this;
        // Called through a copy, because dismissing releases the overlay that owns
        // `onTouchOutside` while the action is still running.
        if (auto action = onTouchOutside; outside && action) action();
    }
};

// Where a pop-over of `size` stands by `anchor` within `all`, as near as the window allows.
// Without an arrow it stands centred on its source. With an arrow up or down permitted it
// stands centred below the source when there is room, else above it. With only arrows left or
// right it stands centred beside the source: left of it when there is room, else right of it.
CGRect popoverFrame(const CGRect& anchor, CGSize size, unsigned arrows, const CGRect& all) {
    const CGFloat m = kPopoverMargin;
    // Moves the frame inside the margins. `std::clamp` needs its upper limit to be no lower than
    // `m`, which `show` provides by first shrinking the size to the window less both margins.
    const auto placed = [&](CGFloat x, CGFloat y) {
        return CGRect(std::clamp(x, m, all.maxX() - m - size.width), std::clamp(y, m, all.maxY() - m - size.height),
                      size.width, size.height);
    };
    const CGFloat centredX = anchor.midX() - size.width / 2, centredY = anchor.midY() - size.height / 2;
    if ((arrows & UIPopoverArrowDirectionAny) == 0) return placed(centredX, centredY);
    if (arrows & (UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown)) {
        // In a 1024 by 768 window with a 320 by 480 pop-over, a source spanning y 200 to 244 gives
        // 252, and 252 + 480 = 732 fits above 760. For a source spanning 400 to 444, 452 + 480
        // does not fit, so it goes above at 400 - 8 - 480 = -88, which `placed` raises to 8, over
        // the source.
        const CGFloat below = anchor.maxY() + m;
        return placed(centredX, below + size.height <= all.maxY() - m ? below : anchor.minY() - m - size.height);
    }
    const CGFloat left = anchor.minX() - m - size.width;
    return placed(left >= all.minX() + m ? left : anchor.maxX() + m, centredY);
}

// Queued, so a completion runs after the current main-thread work and not inside `present` or
// `dismiss`.
void runOnMainQueue(UIViewController::Completion completion) {
    if (completion) DispatchQueue::main()->async(std::move(completion));
}

} // namespace

UIViewController::~UIViewController() {
    forgetDestroyedResponder(*this);
    // The view can outlive the controller, so its back pointer is cleared, unless the view has
    // since been given to another controller.
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
}

// Accepts a title holding a string; for another key or another type of value the callback answers
// false.
bool UIViewController::initWithCoder(const NSCoder& coder) {
    return coder.applyEach("view controller", [this](const std::string& key, const NSCoderValue& value) {
        const std::string* text = platform::archivedValue<std::string>(value);
        if (key != "title" || !text) return false;
        setTitle(*text);
        return true;
    });
}

void UIViewController::setTitle(std::string title) {
    // The item gets its copy first, since the next line moves the string away.
    navigationItem_.setTitle(title);
    title_ = std::move(title);
}

// The search starts at this controller, so a navigation controller finds itself.
UINavigationController* UIViewController::navigationController() const {
    for (auto* c = const_cast<UIViewController*>(this); c; c = c->parent_.lock().get())
        if (auto* navigation = c->asNavigationController()) return navigation;
    return nullptr;
}

// An override of `loadView` that sets no view gets a plain default one. `loadView` must call
// `setView` before it calls `view()`, which would otherwise enter `loadView` again. By
// `viewDidLoad` the view is set, so calling `view()` there is fine.
const std::shared_ptr<UIView>& UIViewController::view() {
    platform::uikitRequireMainThread("UIViewController::view");
    if (!view_) {
        loadView();
        if (!view_) setView(UIView::create(CGRect(CGPoint{}, kDefaultViewSize)));
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (view_ && view_->viewController() == this) view_->setViewController(nullptr);
    view_ = std::move(view);
    if (view_) view_->setViewController(this);
}

void UIViewController::loadView() {
    // Set before the builder runs, so that a builder asking for `view()` gets this view instead of
    // starting another load.
    setView(UIView::create(CGRect(CGPoint{}, kDefaultViewSize)));
    // A scene's builder fills the root view and connects outlets and actions before `viewDidLoad`.
    if (auto build = sceneBuilder_) build(*this);
}

// Adding a child that is already here moves it to the end of the list. Only `willMoveToParent` is
// called with the new parent; `removeFromParent` reports null to a child that had an old one.
void UIViewController::addChild(std::shared_ptr<UIViewController> child) {
    if (!child || child.get() == this) return;
    child->willMoveToParent(this);
    child->removeFromParent();
    child->parent_ = weak_from_this();
    children_.push_back(std::move(child));
}

void UIViewController::removeFromParent() {
    auto p = parent();
    if (!p) return;
    // The parent's list may hold the last reference, and the object must survive until
    // `didMoveToParent` returns.
    auto keep = shared_from_this();
    auto& siblings = p->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_.reset();
    didMoveToParent(nullptr);
}

// While a controller is presented, its view's superview is the overlay, so touches passed up from
// a pop-over reach `PopoverCatcher` this way.
UIResponder* UIViewController::nextResponder() const {
    if (view_) {
        if (auto s = view_->superview()) return s.get();
    }
    if (auto p = presenting_.lock()) return p.get();
    if (auto p = parent_.lock()) return p.get();
    return nullptr;
}

UIWindow* UIViewController::responderWindow() const {
    return view_ ? view_->window().get() : nullptr;
}

// A refused presentation drops its completion without running it. `isViewLoaded` is tested first
// so that the check does not itself load the view.
void UIViewController::present(std::shared_ptr<UIViewController> controller, bool animated, Completion completion) {
    platform::uikitRequireMainThread("UIViewController::present");
    if (!controller || controller.get() == this) return;
    if (presented_) {
        platform::uikitError("view controller: already presenting; the new presentation is refused");
        return;
    }
    if (!isViewLoaded() || !view_->window()) {
        platform::uikitError("view controller: cannot present from a view that is not in a window");
        return;
    }
    show(std::move(controller), animated, std::move(completion));
}

// Needs `view_` to be in a window, which `present` has checked.
void UIViewController::show(std::shared_ptr<UIViewController> controller, bool animated, Completion completion) {
    auto window = view_->window();
    const CGRect all = window->bounds();
    // Loads the view before the style and pop-over settings are read, so `viewDidLoad` can still
    // set them.
    const auto& content = controller->view();
    auto overlay = UIView::create<PopoverCatcher>(all);
    overlay->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (controller->modalPresentationStyle() == UIModalPresentationStyle::popover) {
        const UIPopoverPresentationController& pop = controller->popover_;
        const auto source = pop.sourceView.lock();
        // The anchor must be in window coordinates, as it is compared with the window's bounds.
        // Without a source view it is an empty rectangle at the window's centre.
        const CGRect anchor = source ? source->convert(pop.sourceRect, nullptr) : CGRect(all.midX(), all.midY(), 0, 0);
        CGSize size = controller->preferredContentSize();
        // One missing side replaces both. In a 400 by 300 window the default 320 by 480 is then
        // cut to 320 by 284.
        if (size.width <= 0 || size.height <= 0) size = kDefaultPopoverSize;
        size.width = std::min(size.width, all.width() - 2 * kPopoverMargin);
        size.height = std::min(size.height, all.height() - 2 * kPopoverMargin);
        content->setFrame(popoverFrame(anchor, size, pop.permittedArrowDirections, all));
        // A pop-over's body is opaque unless its presenter chose a colour of its own.
        if (pop.backgroundColor) content->setBackgroundColor(pop.backgroundColor);
        else if (!content->backgroundColor() || content->backgroundColor()->clamped().alpha < 1)
            content->setBackgroundColor(UIColor::whiteColor());
        // This controller owns the overlay, and the overlay owns the closure; a strong reference
        // here would form a cycle.
        std::weak_ptr<UIViewController> weakSelf = weak_from_this();
        overlay->onTouchOutside = [weakSelf] {
            if (auto self = weakSelf.lock()) self->dismiss(true);
        };
    } else {
        content->setFrame(all);
        content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
    // The two controllers are linked before the callbacks, so `viewWillAppear` can already find
    // its presenter. The view joins the window between `viewWillAppear` and `viewDidAppear`.
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    controller->viewWillAppear(animated);
    overlay->addSubview(content);
    window->addSubview(overlay);
    overlay_ = overlay;
    controller->viewDidAppear(animated);
    runOnMainQueue(std::move(completion));
}

void UIViewController::dismiss(bool animated, Completion completion) {
    platform::uikitRequireMainThread("UIViewController::dismiss");
    // A presented controller asked to dismiss hands the request to its presenter.
    if (!presented_) {
        // If A presents B and B presents C, dismissing on C or on B closes C, while dismissing on
        // A closes C and then B.
        if (auto presenter = presenting_.lock()) return presenter->dismiss(animated, std::move(completion));
        runOnMainQueue(std::move(completion));
        return;
    }
    // `presented_` is emptied before the callbacks run, so a nested `dismiss` cannot close the
    // same controller twice; the local keeps it alive to the end.
    auto controller = std::move(presented_);
    presented_.reset();
    if (controller->presented_) controller->dismiss(false);
    // A full-screen presentation covered this controller's view: it appears again.
    const bool covered = controller->modalPresentationStyle() == UIModalPresentationStyle::fullScreen;
    controller->viewWillDisappear(animated);
    if (covered) viewWillAppear(animated);
    removeOverlay();
    controller->presenting_.reset();
    controller->viewDidDisappear(animated);
    if (covered) viewDidAppear(animated);
    runOnMainQueue(std::move(completion));
}

void UIViewController::removeOverlay() {
    if (!overlay_) return;
    // Takes the presented view out so that it is free to be shown again. The loop stops after one
    // view because removing it may change the list being walked.
    for (const auto& sub : overlay_->subviews()) {
        auto keep = sub;
        keep->removeFromSuperview();
        break;
    }
    overlay_->removeFromSuperview();
    overlay_.reset();
}
