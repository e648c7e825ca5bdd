/*
 * Builds the bar that addDoneButton attaches to an input. The flexible space stands first and
 * takes the spare width, which pushes the button to the trailing edge.
 */
#include "app/Extensions/AddDoneButton.hpp"



std::shared_ptr<UIToolbar> makeDoneToolbar(const std::string& title, UIBarButtonItem::Action action) {
    auto bar = UIView::create<UIToolbar>(CGRect(0, 0, UIDevice::kPadDesignSize.width, 44));
    bar->setItems({UIBarButtonItem::systemItem(UIBarButtonItem::SystemItem::flexibleSpace, UIBarButtonItem::Action{}),
                   UIBarButtonItem::withTitle(title, UIBarButtonItem::Style::plain, std::move(action))});
    return bar;
}


