#pragma once

#include "platform/uikit/UIBarButtonItem.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UITextView.hpp"
#include "platform/uikit/UIToolbar.hpp"

#include <memory>
#include <string>

// The keyboard bar of the text inputs on phones: a toolbar at 0, 0, as wide as the
// screen and 44 points high, holding a flexible space and one plain button with the
// title, whose tap calls `selector` on `target` (held weakly). Main thread.


std::shared_ptr<UIToolbar> makeDoneToolbar(const std::string& title, UIBarButtonItem::Action action);

template <class Input, class T>
void addDoneButton(Input& input, const std::string& title, const std::shared_ptr<T>& target, void (T::*selector)()) {
    std::weak_ptr<T> weak = target;
    input.setInputAccessoryView(makeDoneToolbar(title, [weak, selector] {
        if (auto t = weak.lock()) ((*t).*selector)();
    }));
}


