/*
 * Builds a fixed 300 by 130 notice whose OK handler holds the controller weakly, since the button
 * belongs to the controller's own view.
 */
#include "app/panels/LockedNoticeController.hpp"

#include "app/panels/PanelViews.hpp"

void LockedNoticeController::loadView() {
    auto root = UIView::create(CGRect(0, 0, 300, 130));
    root->setBackgroundColor(UIColor::white(0.067));
    root->layer().setCornerRadius(10);
    setView(root);
    auto text = panel_views::addCaption(*root, CGRect(16, 14, 268, 60), kText);
    // Zero means no line limit, so the sentence can wrap.
    text->setNumberOfLines(0);
    text->setFont(panel_views::lcdFont(13));
    text->setTextColor(UIColor::whiteColor());
    std::weak_ptr<UIViewController> weak = weak_from_this();
    panel_views::addButton(*root, CGRect(110, 84, 80, 30), "OK", [weak](UIButton&) {
        if (auto self = weak.lock()) self->dismiss(true);
    });
}
