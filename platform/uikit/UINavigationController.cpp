/*
 * Puts a bar above the root controller's view and keeps it in step with the root's navigation
 * item. `loadView` builds both and connects them: the item's observer tells the bar to read the
 * item again. The destructor undoes that link, and a null root leaves an empty bar.
 */
#include "platform/uikit/UINavigationController.hpp"

void UINavigationController::initWithNibName(const std::optional<std::string>& name) {
    UIViewController::initWithNibName(name);
    if (root_) addChild(root_);
}

UINavigationController::~UINavigationController() {
    // The root is shared and may outlive this controller, so its observer is removed. The bar may
    // be held elsewhere too, and its raw item pointer must not outlast the root.
    if (root_) root_->navigationItem().setObserver({});
    if (bar_) bar_->setItem(nullptr);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::viewControllers() const {
    if (!root_) return {};
    return {root_};
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar() {
    // Asking for the view first makes it load, since `loadView` is what creates the bar.
    view();
    return bar_;
}

CGSize UINavigationController::preferredContentSize() const {
    const CGSize own = UIViewController::preferredContentSize();
    // A size counts only when both sides are positive. Without one of its own, a root preferring
    // 320 x 400 yields 320 x 444.
    if (own.width > 0 && own.height > 0) return own;
    if (!root_) return own;
    const CGSize inner = root_->preferredContentSize();
    if (inner.width <= 0 || inner.height <= 0) return own;
    return {inner.width, inner.height + UINavigationBar::kHeight};
}

void UINavigationController::loadView() {
    const CGRect all(CGPoint{}, kDefaultViewSize);
    auto container = UIView::create(all);
    bar_ = UIView::create<UINavigationBar>(CGRect(0, 0, all.width(), UINavigationBar::kHeight));
    bar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    if (root_) {
        const auto& content = root_->view();
        content->setFrame(CGRect(0, UINavigationBar::kHeight, all.width(), all.height() - UINavigationBar::kHeight));
        // On resizing, the content takes up the change in height while the bar keeps its 44 points
        // at the top.
        content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(content);
        // The observer is stored in the root's item, so it holds the bar weakly and does not
        // extend its life.
        std::weak_ptr<UINavigationBar> weakBar = bar_;
        root_->navigationItem().setObserver([weakBar] {
            if (auto bar = weakBar.lock()) bar->itemDidChange();
        });
        bar_->setItem(&root_->navigationItem());
    }
    container->addSubview(bar_);
    setView(container);
}

void UINavigationController::viewWillAppear(bool animated) {
    if (root_) root_->viewWillAppear(animated);
}

void UINavigationController::viewDidAppear(bool animated) {
    if (root_) root_->viewDidAppear(animated);
}

void UINavigationController::viewWillDisappear(bool animated) {
    if (root_) root_->viewWillDisappear(animated);
}

void UINavigationController::viewDidDisappear(bool animated) {
    if (root_) root_->viewDidDisappear(animated);
}
