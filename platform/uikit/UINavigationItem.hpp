#pragma once

#include "platform/uikit/UIBarButtonItem.hpp"

#include <functional>
#include <memory>
#include <string>

// What a navigation bar shows for a controller: a title and a right bar button item.
// A navigation controller that shows the controller hears of every change. Main thread.
class UINavigationItem {
public:
    const std::string& title() const noexcept { return title_; }
    void setTitle(std::string title) {
        title_ = std::move(title);
        changed();
    }
    const std::shared_ptr<UIBarButtonItem>& rightBarButtonItem() const noexcept { return right_; }
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
        right_ = std::move(item);
        changed();
    }

    // Set by the navigation controller that shows the item (empty: none).
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    void changed() const {
        if (observer_) observer_();
    }

    std::string title_;
    std::shared_ptr<UIBarButtonItem> right_;
    std::function<void()> observer_;
};
