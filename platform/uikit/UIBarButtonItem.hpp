#pragma once

#include "platform/uikit/UIKitSupport.hpp"

#include <functional>
#include <memory>
#include <string>

// A button of a navigation bar or a toolbar: a title (or a system item's), a style and an
// action; the space items only take room in a toolbar.
// Main thread.
class UIBarButtonItem {
public:
    // With the platform's raw values.
    enum class SystemItem : int { done = 0, cancel = 1, edit = 2, save = 3, flexibleSpace = 5, fixedSpace = 6 };
    enum class Style : int { plain = 0, done = 2 };
    using Action = std::function<void()>;

    // `init(barButtonSystemItem:target:action:)` with the action's target captured by it.
    static std::shared_ptr<UIBarButtonItem> systemItem(SystemItem item, Action action);
    // The same with `target` held weakly: the action does nothing once it is gone.
    template <class T>
    static std::shared_ptr<UIBarButtonItem> systemItem(SystemItem item, const std::shared_ptr<T>& target,
                                                       void (T::*action)()) {
        return systemItem(item, weakAction(target, action));
    }
    // `init(title:style:target:action:)`.
    static std::shared_ptr<UIBarButtonItem> withTitle(std::string title, Style style, Action action);

    const std::string& title() const noexcept { return title_; }
    Style style() const noexcept { return style_; }
    bool isSystemItem(SystemItem item) const noexcept { return system_ && item_ == item; }
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // Runs the action (the bar's button calls this when tapped); nothing when disabled.
    void performAction();

    UIBarButtonItem(std::string title, Style style, Action action)
        : title_(std::move(title)), style_(style), action_(std::move(action)) {}

private:
    template <class T>
    static Action weakAction(const std::shared_ptr<T>& target, void (T::*action)()) {
        std::weak_ptr<T> weak = target;
        return [weak, action] {
            if (auto t = weak.lock()) ((*t).*action)();
        };
    }

    std::string title_;
    Style style_;
    Action action_;
    SystemItem item_ = SystemItem::done;
    bool system_ = false;
    bool enabled_ = true;
};
