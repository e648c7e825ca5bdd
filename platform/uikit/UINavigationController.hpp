#pragma once

#include "platform/uikit/UINavigationBar.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <vector>

// A controller that shows its root controller under a navigation bar, which shows
// the root's navigation item (title and right bar button item) and follows its
// changes. Its preferred size is its own when set, else the root's with the bar's
// height added. Appearance callbacks reach the root too. Main thread.
class UINavigationController : public UIViewController {
public:
    // `init(rootViewController:)`.
    explicit UINavigationController(std::shared_ptr<UIViewController> root) : root_(std::move(root)) {}
    ~UINavigationController() override;

    std::vector<std::shared_ptr<UIViewController>> viewControllers() const;
    std::shared_ptr<UIViewController> topViewController() const { return root_; }
    // The bar, made with the view.
    std::shared_ptr<UINavigationBar> navigationBar();

    UINavigationController* asNavigationController() noexcept override { return this; }
    CGSize preferredContentSize() const override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

protected:
    void initWithNibName(const std::optional<std::string>& name) override;

private:
    std::shared_ptr<UIViewController> root_;
    std::shared_ptr<UINavigationBar> bar_;
};
