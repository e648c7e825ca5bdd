/*
 * Gives the pop-ups their shared building blocks: styled controls placed in a parent view, alerts,
 * frame animations, font sizing, scene creation and a scaling stage for modal bodies. The builders
 * add the new view to its parent and also return it, so a controller can keep a weak reference
 * while the view tree owns it. User actions arrive as plain closures, stored in the control, alert
 * or gesture recognizer that fires them. Apart from those closures and the storyboard registry,
 * the functions keep no state between calls.
 */
#include "app/PopUpControllers/PopUpKit.hpp"

#include "app/Extensions/FindSubviews.hpp"
#include "app/PopUpControllers/DesignStage.hpp"
#include "app/PopUpControllers/MailingListService.hpp"
#include "app/PopUpControllers/PopUpScenes.hpp"
#include "app/PopUpControllers/TempoPopOverController.hpp"
#include "app/controls/UrlButton.hpp"
#include "app/controls/VersionLabel.hpp"

#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UIStoryboard.hpp"
#include "platform/uikit/UITapGestureRecognizer.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UITextView.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace {

// The tempo field's delegate: its return key hands the field to the pop-over.
class TempoFieldDelegate : public UITextFieldDelegate {
public:
    explicit TempoFieldDelegate(std::weak_ptr<TempoPopOverController> owner) : owner_(std::move(owner)) {}
    bool textFieldShouldReturn(UITextField& field) override {
        if (auto owner = owner_.lock()) return owner->textFieldShouldReturn(field);
        // With the pop-over gone the return key keeps its ordinary effect.
        return true;
    }

private:
    std::weak_ptr<TempoPopOverController> owner_;
};

} // namespace

namespace popupkit {

// Each attribute set is read, given a new colour and written back, so a font or other attribute
// already set on the control survives.
void styleSegments(UISegmentedControl& control) {
    NSTextAttributes normal = control.titleTextAttributes(UIControlStateNormal);
    normal.color = UIColor::white(0.733);
    control.setTitleTextAttributes(normal, UIControlStateNormal);
    NSTextAttributes selected = control.titleTextAttributes(UIControlStateSelected);
    selected.color = UIColor::white(1);
    control.setTitleTextAttributes(selected, UIControlStateSelected);
    control.setSelectedSegmentTintColor(UIColor(0.375, 0.375, 0.393, 1));
}

std::shared_ptr<UISegmentedControl> addSegments(UIView& parent, const CGRect& frame,
                                                const std::vector<std::string>& titles, std::function<void()> changed) {
    auto control = UISegmentedControl::withItems(titles, frame);
    // The control owns this closure for its whole life, so whatever `changed` captures should not
    // own the control in turn.
    control->addTarget(UIControlEventValueChanged, [changed = std::move(changed)](UIControl&, const UIEvent*) {
        if (changed) changed();
    });
    parent.addSubview(control);
    return control;
}

int selectedSegment(const UISegmentedControl& control) { return control.selectedSegmentIndex(); }

void selectSegment(UISegmentedControl& control, int index) { control.setSelectedSegmentIndex(index); }

void frameView(UIView& view, const UIColor& colour, CGFloat width, CGFloat cornerRadius) {
    view.layer().setBorderColor(colour);
    view.layer().setBorderWidth(width);
    view.layer().setCornerRadius(cornerRadius);
}

void performSegue(UIViewController& source, const std::string& identifier) { source.performSegue(identifier, &source); }

// Buttons are added in the order of `actions`. The vector is taken by value because the loop moves
// each handler out of it; an action without a handler is allowed.
void presentAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                  std::vector<AlertAction> actions) {
    auto alert = UIAlertController::alertController(title, message, UIAlertControllerStyle::alert);
    for (auto& action : actions) {
        const auto style =
            action.style == AlertAction::Style::cancel ? UIAlertActionStyle::cancel : UIAlertActionStyle::defaultStyle;
        alert->addAction(UIAlertAction::withTitle(action.title, style, [handler = std::move(action.handler)](UIAlertAction&) {
            if (handler) handler();
        }));
    }
    presenter.present(alert, true);
}

// Counts from zero: 3 gives 0, 1, 2, and a count of zero or less gives an empty list.
std::vector<int> frameNumbers(int count) {
    std::vector<int> numbers;
    for (int n = 0; n < count; ++n) numbers.push_back(n);
    return numbers;
}

// Image names are the prefix and the bare number, without leading zeros. A missing image is
// skipped, yet the duration covers the whole cycle, so the others stay longer: 10 frames in 1
// second show for 0.1 each, but 8 found ones for 0.125.
std::shared_ptr<const UIImage> animation(const std::string& prefix, const std::vector<int>& frames, double durationSeconds) {
    std::vector<std::shared_ptr<const UIImage>> images;
    for (int n : frames)
        if (auto image = UIImage::named(prefix + std::to_string(n))) images.push_back(std::move(image));
    return UIImage::animatedImage(std::move(images), durationSeconds);
}

void showAnimation(UIImageView& view, const std::shared_ptr<const UIImage>& image) { view.setImage(image); }

// In UIKit a text field does not own its delegate, so the caller must keep the returned pointer
// for as long as the return key should reach the pop-over. It is untyped because the delegate's
// class is local to this file.
std::shared_ptr<void> setUpTempoField(UITextField& field, const std::string& placeholder,
                                      std::weak_ptr<TempoPopOverController> owner) {
    field.setPlaceholder(placeholder);
    field.setPlaceholderColor(UIColor::gray());
    field.setReturnKeyType(UIReturnKeyType::done);
    field.setKeyboardType(UIKeyboardType::decimalPad);
    auto delegate = std::make_shared<TempoFieldDelegate>(std::move(owner));
    field.setDelegate(delegate);
    return delegate;
}

// Only an empty field gives none; blanks count as text.
std::optional<std::string> fieldText(const UITextField& field) {
    if (field.text().empty()) return std::nullopt;
    return field.text();
}

void endEditing(UIView& view) { view.endEditing(true); }

std::shared_ptr<UILabel> addLabel(UIView& parent, const CGRect& frame, const std::string& text, CGFloat pointSize) {
    auto label = add<UILabel>(parent, frame);
    label->setText(text);
    label->setFont(UIFont::systemFont(pointSize));
    label->setTextColor(UIColor::white(0.866667));
    return label;
}

std::shared_ptr<UIView> addTextBlock(UIView& parent, const CGRect& frame, const std::string& text, CGFloat pointSize) {
    auto block = add<UITextView>(parent, frame);
    block->setText(text);
    block->setFont(UIFont::systemFont(pointSize));
    block->setTextColor(UIColor::white(0.866667));
    block->setEditable(false);
    block->setBackgroundColor(UIColor(0, 0, 0, 0));
    return block;
}

void onTap(UIView& view, std::function<void()> action) {
    // UIKit switches interaction off for labels and image views by default, and without it the
    // recognizer would get no touches.
    view.setUserInteractionEnabled(true);
    auto tap = UIGestureRecognizer::create<UITapGestureRecognizer>();
    tap->addTarget([action = std::move(action)](UIGestureRecognizer& r) {
        // A recognizer may report other states too; acting on `ended` alone runs the action for
        // completed taps only.
        if (r.state() == UIGestureRecognizer::State::ended && action) action();
    });
    view.addGestureRecognizer(tap);
}

// The root must already be owned by a shared pointer, or shared_from_this throws. The size is
// absolute and the typeface is kept, so a repeated call with the same size changes nothing.
void setFontSizeInTree(UIView& root, CGFloat pointSize, const std::shared_ptr<VersionLabel>& versionLabel) {
    const auto tree = root.shared_from_this();
    for (const auto& label : findSubviews<UILabel>(tree)) label->setFont(label->font().withSize(pointSize));
    if (versionLabel) {
        const auto& text = versionLabel->textLabel();
        if (text) text->setFont(text->font().withSize(pointSize));
    }
    for (const auto& button : findSubviews<UrlButton>(tree))
        if (const auto& title = button->titleLabel()) title->setFont(title->font().withSize(pointSize));
}

CGFloat fittingFontSize(const UILabel& label) { return label.fontSizeToFitWidth(); }

std::optional<std::string> storedMailingListAddress() { return storedMailingListEmail(); }

std::shared_ptr<UIViewController> instantiateScene(const std::string& storyboard, const std::string& scene) {
    // Registration waits until a storyboard is first found missing. A name still unknown
    // afterwards gives null, which the caller has to expect.
    if (!UIStoryboard::isRegistered(storyboard)) registerPopUpStoryboards();
    const auto board = UIStoryboard::named(storyboard);
    return board ? board->instantiateViewController(scene) : nullptr;
}

std::shared_ptr<UIView> addModalBody(UIView& root, CGSize size) {
    root.setBackgroundColor(UIColor(0, 0, 0, 0.5));
    // The body stays centred and whole in a window of any size, scaled down where it is smaller.
    constexpr CGFloat kMargin = 8;
    auto stage = add<DesignStage>(root, root.bounds());
    stage->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The margin is part of the design size so that it scales with the body: a body of 400 by 300
    // asks for a stage of 416 by 316 and sits at (8, 8).
    stage->setDesignSize(CGSize(size.width + 2 * kMargin, size.height + 2 * kMargin));
    auto body = add<UIView>(*stage->content(), CGRect(kMargin, kMargin, size.width, size.height));
    body->setBackgroundColor(UIColor::white(0.133));
    return body;
}

// Four flexible margins let a view keep its size while the spare room goes to its sides: 410 wide
// with 295 on either side in 1000 gets 395 on either side in 1200. It has to be centred
// beforehand, and only direct subviews present at the call are covered. A stage given this mask
// would lose its flexible width and height and stop filling the root.
void keepCentred(UIView& root) {
    for (const auto& view : root.subviews())
        if (!dynamic_cast<DesignStage*>(view.get())) // a stage fills the root and centres its own
            view->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                  UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
}

UIColor popUpBorderGrey() { return UIColor::white(0.067); }

} // namespace popupkit
