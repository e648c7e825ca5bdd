#pragma once

#include "platform/uikit/UIView.hpp"

#include <memory>
#include <vector>

// `findSubviews(ofType:in:)`: every view of the tree rooted at `root` (the root included) that
// is a `T` or a subclass of it, depth first, each view before its subviews and the subviews in
// their stacking order. Main thread.
template <class T>
std::vector<std::shared_ptr<T>> findSubviews(const std::shared_ptr<UIView>& root) {
    std::vector<std::shared_ptr<T>> found;
    if (!root) return found;
    std::vector<std::shared_ptr<UIView>> pending{root};
    while (!pending.empty()) {
        auto view = std::move(pending.back());
        pending.pop_back();
        if (auto typed = std::dynamic_pointer_cast<T>(view)) found.push_back(std::move(typed));
        const auto& subviews = view->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) pending.push_back(*it);
    }
    return found;
}
