/*
 * Builds an alert as one view tree: a dimmed cover over the window and a centred box that holds
 * the title, message, fields and buttons. The box has no incremental update. buildBox empties it
 * and lays it out again from the stored title, message, fields and actions, and adding an action
 * or field to a loaded alert goes through it too. Buttons carry only their action's index, which
 * leads a tap into choose(), the same entry that calling code can use.
 */
#include "platform/uikit/UIAlertController.hpp"

#include "platform/uikit/NSStringDrawing.hpp"

#include <algorithm>

namespace {

// Text and fields sit inside the inset on both sides, so they get 270 - 2 * 16 = 238 of the box's
// width; buttons use the full width.
constexpr CGFloat kBoxWidth = 270;
constexpr CGFloat kInset = 16;
constexpr CGFloat kButtonHeight = 44;
constexpr CGFloat kFieldHeight = 26;

// The alert's root view: a dimmed cover of the window that keeps the box in its middle.
class AlertCover : public UIView {
public:
    // Weak, so once the box is gone layout simply does nothing.
    std::weak_ptr<UIView> box;
    void layoutSubviews() override {
        auto b = box.lock();
        if (!b) return;
        const CGRect all = bounds();
        const CGSize size = b->frame().size;
        // Only the origin changes; buildBox decides the size. In a 400 by 800 cover a 270 by 152
        // box lands at x = 200 - 135 = 65 and y = 400 - 76 = 324.
        b->setFrame(CGRect(all.midX() - size.width / 2, all.midY() - size.height / 2, size.width, size.height));
    }
};

// Height of the label's text when laid out at this width in the label's own font, so the font must
// be set before the call. Empty text gives 0, which makes a missing title or message take no
// height in the box.
CGFloat textHeight(const UILabel& label, CGFloat width) {
    if (label.text().empty()) return 0;
    NSTextAttributes attributes{label.font()};
    return NSStringDrawing::boundingRect(label.text(), {width, 0}, attributes).height();
}

} // namespace

std::shared_ptr<UIAlertAction> UIAlertAction::withTitle(std::string title, UIAlertActionStyle style, Handler handler) {
    return std::make_shared<UIAlertAction>(std::move(title), style, std::move(handler));
}

std::shared_ptr<UIAlertController> UIAlertController::alertController(std::optional<std::string> title,
                                                                      std::optional<std::string> message,
                                                                      UIAlertControllerStyle preferredStyle) {
    auto alert = UIViewController::create<UIAlertController>();
    alert->alertTitle_ = std::move(title);
    alert->message_ = std::move(message);
    alert->style_ = preferredStyle;
    // Over full screen leaves the presenting view in place underneath, so it shows through the
    // half-transparent cover.
    alert->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    return alert;
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    if (!action) return;
    // The check comes before the push, so a refused cancel action leaves the list and the button
    // indices as they were.
    if (action->style() == UIAlertActionStyle::cancel &&
        std::ranges::any_of(actions_, [](const auto& a) { return a->style() == UIAlertActionStyle::cancel; }))
        return platform::uikitError("alert controller: an alert has at most one cancel action");
    actions_.push_back(std::move(action));
    if (isViewLoaded()) buildBox();
}

void UIAlertController::addTextField(const std::function<void(UITextField&)>& configure) {
    if (style_ != UIAlertControllerStyle::alert)
        return platform::uikitError("alert controller: only an alert holds text fields");
    // The y of 0 is provisional, since buildBox places the field below the message.
    auto field = UIView::create<UITextField>(CGRect(kInset, 0, kBoxWidth - 2 * kInset, kFieldHeight));
    field->setBackgroundColor(UIColor::whiteColor());
    field->layer().setBorderWidth(0.5);
    field->layer().setBorderColor(UIColor::white(0.7));
    // A placeholder dark enough to read on the white field (5:1).
    field->setPlaceholderColor(UIColor::white(0.42));
    // Runs after the defaults above, so the caller can override them, and before the field joins
    // textFields_, so it is not yet listed there during the call.
    if (configure) configure(*field);
    textFields_.push_back(std::move(field));
    if (isViewLoaded()) buildBox();
}

void UIAlertController::loadView() {
    auto cover = UIView::create<AlertCover>(CGRect({0, 0}, kDefaultViewSize));
    cover->setBackgroundColor(UIColor::white(0, 0.4));
    // The height of 100 only lasts until buildBox, which sets the real one from the content.
    box_ = UIView::create(CGRect(0, 0, kBoxWidth, 100));
    box_->setBackgroundColor(UIColor::white(0.97, 1));
    box_->layer().setCornerRadius(13);
    box_->setClipsToBounds(true);
    cover->box = box_;
    cover->addSubview(box_);
    // The view must be set before buildBox, which reads the tint from view() and marks it for
    // layout.
    setView(cover);
    buildBox();
}

void UIAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // setPreferredAction and an action's setEnabled do not rebuild the box, so this rebuild brings
    // such changes, and a changed tint, onto the screen.
    buildBox();
}

// Lays the content out from top to bottom with y as the running edge. With no title or message y
// goes 20, 24, 40; one text field makes it 74, and two actions then give a height of 74 + 44 =
// 118.
void UIAlertController::buildBox() {
    // Iterates over a copy because each removal changes the subview list. Text fields leave the
    // box here as well, but textFields_ keeps them alive with what the user typed, and they are
    // added back below.
    for (const auto& sub : std::vector(box_->subviews())) sub->removeFromSuperview();
    buttons_.clear();
    const CGFloat textWidth = kBoxWidth - 2 * kInset;
    CGFloat y = kInset + 4;
    titleLabel_ = UIView::create<UILabel>(CGRect(kInset, y, textWidth, 0));
    titleLabel_->setFont(UIFont::boldSystemFont(17));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(alertTitle_.value_or(""));
    titleLabel_->setFrame(CGRect(kInset, y, textWidth, textHeight(*titleLabel_, textWidth)));
    box_->addSubview(titleLabel_);
    y += titleLabel_->frame().height() + 4;
    messageLabel_ = UIView::create<UILabel>(CGRect(kInset, y, textWidth, 0));
    messageLabel_->setFont(UIFont::systemFont(13));
    messageLabel_->setTextAlignment(NSTextAlignment::center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setText(message_.value_or(""));
    messageLabel_->setFrame(CGRect(kInset, y, textWidth, textHeight(*messageLabel_, textWidth)));
    box_->addSubview(messageLabel_);
    y += messageLabel_->frame().height() + kInset;
    for (const auto& field : textFields_) {
        field->setFrame(CGRect(kInset, y, kBoxWidth - 2 * kInset, kFieldHeight));
        box_->addSubview(field);
        y += kFieldHeight + 8;
    }

    const UIColor tint = view()->tintColor().value_or(UIColor::systemBlue());
    // Two actions share a row; more stand one above the other.
    const bool row = actions_.size() == 2;
    // Two actions get 135 each, at x = 0 and x = 135 on the same line; three get the full 270 each
    // and add 132 to the height.
    const CGFloat width = row ? kBoxWidth / 2 : kBoxWidth;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const auto& action = actions_[i];
        const CGFloat x = row ? width * static_cast<CGFloat>(i) : 0;
        const CGFloat top = row ? y : y + kButtonHeight * static_cast<CGFloat>(i);
        auto button = UIView::create<UIButton>(CGRect(x, top, width, kButtonHeight));
        button->setTitle(action->title(), UIControlStateNormal);
        const bool destructive = action->style() == UIAlertActionStyle::destructive;
        button->setTitleColor(destructive ? UIColor::systemRed() : tint, UIControlStateNormal);
        const bool bold = action->style() == UIAlertActionStyle::cancel || action == preferred_;
        button->titleLabel()->setFont(bold ? UIFont::boldSystemFont(17) : UIFont::systemFont(17));
        button->setEnabled(action->isEnabled());
        auto separator = UIView::create(CGRect(x, top, width, 0.5));
        separator->setBackgroundColor(UIColor::white(0.8, 1));
        // The controller owns the button and the button owns this closure, so a strong pointer
        // here would keep the alert alive for good. The index stays right because actions are only
        // ever appended.
        std::weak_ptr<UIAlertController> weak = std::static_pointer_cast<UIAlertController>(shared_from_this());
        button->addTarget(UIControlEventTouchUpInside, [weak, i](UIControl&, const UIEvent*) {
            if (auto self = weak.lock()) self->choose(i);
        });
        box_->addSubview(button);
        box_->addSubview(separator);
        buttons_.push_back(button);
    }
    const std::size_t rows = actions_.empty() ? 0 : (row ? 1 : actions_.size());
    const CGFloat height = y + kButtonHeight * static_cast<CGFloat>(rows);
    box_->setFrame(CGRect(box_->frame().origin, {kBoxWidth, height}));
    // The box kept its old origin while its height changed, so the cover has to lay out again to
    // centre it.
    view()->setNeedsLayout();
}

void UIAlertController::choose(std::size_t index) {
    if (index >= actions_.size() || !actions_[index]->isEnabled()) return;
    // The local copies keep the action and the controller alive until the handler returns, even if
    // dismissing drops the last other reference to the alert.
    auto action = actions_[index];
    auto keep = std::static_pointer_cast<UIAlertController>(shared_from_this());
    dismiss(true);
    if (action->handler()) action->handler()(*action);
}
