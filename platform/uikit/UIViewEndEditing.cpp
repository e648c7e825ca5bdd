/*
 * Ends editing by asking the window's first responder to resign, if it is this view or lies inside
 * it.
 */
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"

bool UIView::endEditing(bool) {
    auto w = window();
    if (!w) return false;
    auto* first = dynamic_cast<UIView*>(w->firstResponder());
    if (!first || (first != this && !first->isDescendant(*this))) return false;
    return first->resignFirstResponder();
}
