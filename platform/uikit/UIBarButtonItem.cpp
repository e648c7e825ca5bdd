/*
 * Makes bar items from a system kind or a title and runs their action on a tap. Both factories go
 * through the same constructor; a system item is additionally marked with its kind, which is what
 * isSystemItem tests.
 */
#include "platform/uikit/UIBarButtonItem.hpp"

namespace {

const char* systemTitle(UIBarButtonItem::SystemItem item) {
    switch (item) {
    case UIBarButtonItem::SystemItem::done: return "Done";
    case UIBarButtonItem::SystemItem::cancel: return "Cancel";
    case UIBarButtonItem::SystemItem::edit: return "Edit";
    case UIBarButtonItem::SystemItem::save: return "Save";
    // Spaces carry no title, as they only take up room.
    case UIBarButtonItem::SystemItem::flexibleSpace:
    case UIBarButtonItem::SystemItem::fixedSpace: return "";
    }
    return "";
}

} // namespace

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::systemItem(SystemItem item, Action action) {
    // Done and Save are the bold items.
    const bool bold = item == SystemItem::done || item == SystemItem::save;
    auto made = platform::makeUIObject<UIBarButtonItem>(systemTitle(item), bold ? Style::done : Style::plain,
                                                        std::move(action));
    made->item_ = item;
    made->system_ = true;
    return made;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(std::string title, Style style, Action action) {
    return platform::makeUIObject<UIBarButtonItem>(std::move(title), style, std::move(action));
}

void UIBarButtonItem::performAction() {
    if (!enabled_ || !action_) return;
    // Runs a copy, so the closure survives if the action releases this item while it runs.
    const Action action = action_;
    action();
}
