#pragma once

#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/UIKitSupport.hpp"
#include "platform/uikit/UINavigationItem.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UINavigationController;
class UIStoryboard;
class UIStoryboardSegue;
class UIViewController;

// How a presented controller is shown, with the platform's raw values.
enum class UIModalPresentationStyle : int { fullScreen = 0, pageSheet = 1, formSheet = 2, overFullScreen = 5, popover = 7 };

// Arrow directions a pop-over may use, as a bit mask with the platform's raw values.
enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1u << 0,
    UIPopoverArrowDirectionDown = 1u << 1,
    UIPopoverArrowDirectionLeft = 1u << 2,
    UIPopoverArrowDirectionRight = 1u << 3,
    UIPopoverArrowDirectionAny = 0xFu,
    UIPopoverArrowDirectionUnknown = 0xFFFFFFFFu,
};

// Where and how a pop-over is shown: next to a source rectangle of a source view.
struct UIPopoverPresentationController {
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect;
    // 0 shows no arrow.
    unsigned permittedArrowDirections = UIPopoverArrowDirectionAny;
    std::optional<UIColor> backgroundColor;
};

// Owns a view loaded on first use and the callbacks of its life: loaded once, appearing
// and disappearing, laid out; holds child controllers; presents other controllers as
// overlays in its view's window (modal over the whole window, or a pop-over next to a
// source rectangle that a tap outside dismisses), running completions on the main
// queue once the change is made. Main thread.
class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
public:
    using Completion = std::function<void()>;

    // `init(nibName:bundle:)`: constructs a `T` with `args`, then runs its initialiser.
    template <class T = UIViewController, class... Args>
    static std::shared_ptr<T> create(Args&&... args);
    // `init(coder:)`: constructs a `T`, applies the archive, then `awakeFromNib`; null when refused.
    template <class T = UIViewController, class... Args>
    static std::shared_ptr<T> fromArchive(const NSCoder& coder, Args&&... args);

    UIViewController() = default;
    ~UIViewController() override;

    // The root view, loaded (`loadView`, then `viewDidLoad`) on first use.
    const std::shared_ptr<UIView>& view();
    bool isViewLoaded() const noexcept { return view_ != nullptr; }
    void setView(std::shared_ptr<UIView> view);
    void loadViewIfNeeded() { view(); }

    const std::string& title() const noexcept { return title_; }
    // Sets the navigation item's title too.
    void setTitle(std::string title);
    // The size a pop-over shows the controller at (zero: a default).
    virtual CGSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(CGSize size) { preferredContentSize_ = size; }
    UIModalPresentationStyle modalPresentationStyle() const noexcept { return presentationStyle_; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle_ = style; }
    UIPopoverPresentationController& popoverPresentationController() noexcept { return popover_; }

    // What a navigation bar shows for the controller.
    UINavigationItem& navigationItem() noexcept { return navigationItem_; }
    // The nearest navigation controller among the controller and its parents, or null.
    UINavigationController* navigationController() const;
    virtual UINavigationController* asNavigationController() noexcept { return nullptr; }

    // Children.
    const std::vector<std::shared_ptr<UIViewController>>& children() const noexcept { return children_; }
    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    void addChild(std::shared_ptr<UIViewController> child);
    void removeFromParent();
    virtual void willMoveToParent(UIViewController*) {}
    virtual void didMoveToParent(UIViewController*) {}

    // Presentation.
    void present(std::shared_ptr<UIViewController> controller, bool animated, Completion completion = {});
    void dismiss(bool animated, Completion completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }

    // Life-cycle callbacks; the base does nothing.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // Storyboards: the storyboard and scene the controller was made from (none when made in
    // code). `performSegue` runs a segue of that scene: it makes the destination, calls
    // `prepare(for:sender:)`, then presents it (pop-over at its anchor, modal or full screen);
    // an identifier the scene has no segue for is logged and nothing happens.
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
    const std::string& sceneIdentifier() const noexcept { return sceneIdentifier_; }
    void performSegue(const std::string& identifier, UIResponder* sender);
    virtual void prepare(UIStoryboardSegue& segue, UIResponder* sender);

    // The view's superview, or the presenting controller, or the parent.
    UIResponder* nextResponder() const override;
    UIWindow* responderWindow() const override;

    // The size a controller's view takes when nothing else sizes it: the 1024 by 768
    // design of the pad idiom.
    static constexpr CGSize kDefaultViewSize{1024, 768};

protected:
    virtual void initWithNibName(const std::optional<std::string>&) {}
    virtual bool initWithCoder(const NSCoder& coder);
    virtual void awakeFromNib() {}

private:
    friend class UIStoryboard;

    void show(std::shared_ptr<UIViewController> controller, bool animated, Completion completion);
    void removeOverlay();

    std::shared_ptr<UIView> view_;
    std::string title_;
    UINavigationItem navigationItem_;
    CGSize preferredContentSize_;
    UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::fullScreen;
    UIPopoverPresentationController popover_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::weak_ptr<UIViewController> parent_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    // The view that holds a presented controller's view in the window (and catches taps
    // outside a pop-over).
    std::shared_ptr<UIView> overlay_;
    // Set by the storyboard that made the controller; `loadView` builds the scene's view.
    std::shared_ptr<UIStoryboard> storyboard_;
    std::string sceneIdentifier_;
    std::function<void(UIViewController&)> sceneBuilder_;
};

template <class T, class... Args>
std::shared_ptr<T> UIViewController::create(Args&&... args) {
    platform::uikitRequireMainThread("UIViewController::create");
    auto controller = platform::makeUIObject<T>(std::forward<Args>(args)...);
    static_cast<UIViewController&>(*controller).initWithNibName(std::nullopt);
    return controller;
}

template <class T, class... Args>
std::shared_ptr<T> UIViewController::fromArchive(const NSCoder& coder, Args&&... args) {
    platform::uikitRequireMainThread("UIViewController::fromArchive");
    auto controller = platform::makeUIObject<T>(std::forward<Args>(args)...);
    UIViewController& base = *controller;
    if (coder.refuses() || !base.initWithCoder(coder)) {
        platform::uikitError("view controller: the archive was refused; no controller made");
        return nullptr;
    }
    base.awakeFromNib();
    return controller;
}
