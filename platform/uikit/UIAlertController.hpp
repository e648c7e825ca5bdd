#pragma once

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// How an alert action looks and where it sits, with the platform's raw values.
enum class UIAlertActionStyle : int { defaultStyle = 0, cancel = 1, destructive = 2 };

// How an alert controller shows itself, with the platform's raw values.
enum class UIAlertControllerStyle : int { actionSheet = 0, alert = 1 };

// One button of an alert: a title, a style and the handler run when it is chosen.
class UIAlertAction {
public:
    using Handler = std::function<void(UIAlertAction&)>;

    static std::shared_ptr<UIAlertAction> withTitle(std::string title, UIAlertActionStyle style, Handler handler = {});

    const std::string& title() const noexcept { return title_; }
    UIAlertActionStyle style() const noexcept { return style_; }
    const Handler& handler() const noexcept { return handler_; }
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    UIAlertAction(std::string title, UIAlertActionStyle style, Handler handler)
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

private:
    std::string title_;
    UIAlertActionStyle style_;
    Handler handler_;
    bool enabled_ = true;
};

// A modal alert over the whole window: a title, a message, its text fields and a row of
// action buttons in a centred box, the buttons in the order the actions were added. Choosing an action
// dismisses the alert and then runs the action's handler. The view's tint colours the
// button titles (cancel titles in bold). Main thread.
class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> alertController(std::optional<std::string> title,
                                                              std::optional<std::string> message,
                                                              UIAlertControllerStyle preferredStyle);

    const std::optional<std::string>& title() const noexcept { return alertTitle_; }
    const std::optional<std::string>& message() const noexcept { return message_; }
    UIAlertControllerStyle preferredStyle() const noexcept { return style_; }

    // Adds an action. A second cancel action is refused (logged), as the platform raises.
    void addAction(std::shared_ptr<UIAlertAction> action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const noexcept { return actions_; }
    // The preferred action is drawn in bold.
    std::shared_ptr<UIAlertAction> preferredAction() const { return preferred_; }
    void setPreferredAction(std::shared_ptr<UIAlertAction> action) { preferred_ = std::move(action); }

    // Adds a text field below the message (alert style only: an action sheet refuses it,
    // logged) and lets `configure` set it up (placeholder, keyboard, ...).
    void addTextField(const std::function<void(UITextField&)>& configure = {});
    const std::vector<std::shared_ptr<UITextField>>& textFields() const noexcept { return textFields_; }

    // The button of each action, in order, once the view is loaded.
    const std::vector<std::shared_ptr<UIButton>>& actionButtons() const noexcept { return buttons_; }
    // Chooses an action as a tap on its button does: a disabled action does nothing.
    void choose(std::size_t index);

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void buildBox();

    std::optional<std::string> alertTitle_;
    std::optional<std::string> message_;
    UIAlertControllerStyle style_ = UIAlertControllerStyle::alert;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::shared_ptr<UIAlertAction> preferred_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
    std::vector<std::shared_ptr<UIButton>> buttons_;
    std::shared_ptr<UIView> box_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
};
