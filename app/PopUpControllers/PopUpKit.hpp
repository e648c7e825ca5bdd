#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class UIImage;
class UIImageView;
class UILabel;
class UISegmentedControl;
class UITextField;
class TempoPopOverController;
class VersionLabel;
class UIViewController;

// What the pop-ups and the about screens share: their segmented-control look, framed bodies,
// alerts, the fox animations and the views their scenes are built from. Main thread.
namespace popupkit {

// Normal-state titles grey 0.733, selected-segment tint red 0.375, green 0.375, blue 0.393 and
// white selected-state titles.
void styleSegments(UISegmentedControl& control);
// A segmented control with these titles in `parent`; `changed` runs when the player picks a
// segment.
std::shared_ptr<UISegmentedControl> addSegments(UIView& parent, const CGRect& frame,
                                                const std::vector<std::string>& titles, std::function<void()> changed);
int selectedSegment(const UISegmentedControl& control);
void selectSegment(UISegmentedControl& control, int index);

// A border of `width` in `colour` and rounded corners on the view's layer.
void frameView(UIView& view, const UIColor& colour, CGFloat width, CGFloat cornerRadius);

// Performs the segue of that identifier from `source` through the scene registry.
void performSegue(UIViewController& source, const std::string& identifier);

// One button of an alert.
struct AlertAction {
    enum class Style { standard, cancel };
    std::string title;
    Style style = Style::standard;
    std::function<void()> handler;
};
// Presents, animated on `presenter`, an alert-style alert with the actions in order.
void presentAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                  std::vector<AlertAction> actions);

// The frame numbers 0 to count - 1.
std::vector<int> frameNumbers(int count);
// A looping animation of the images `prefix` + number, one cycle lasting `durationSeconds`;
// missing images are left out, and without any there is none.
std::shared_ptr<const UIImage> animation(const std::string& prefix, const std::vector<int>& frames,
                                         double durationSeconds);
// The image view shows the animation and starts it.
void showAnimation(UIImageView& view, const std::shared_ptr<const UIImage>& image);

// The tempo pop-over's field: the placeholder in grey, the return key Done, the decimal pad,
// and `owner` as the field's delegate (its return key ends editing). The field holds its
// delegate weakly: the caller keeps the one returned.
std::shared_ptr<void> setUpTempoField(UITextField& field, const std::string& placeholder,
                                      std::weak_ptr<TempoPopOverController> owner);
// The field's text; none when it has none.
std::optional<std::string> fieldText(const UITextField& field);
// Ends editing in the view's tree (the keyboard closes).
void endEditing(UIView& view);

// Views of the scenes built in code.
template <class T>
std::shared_ptr<T> add(UIView& parent, const CGRect& frame) {
    auto view = UIView::create<T>(frame);
    parent.addSubview(view);
    return view;
}
std::shared_ptr<UILabel> addLabel(UIView& parent, const CGRect& frame, const std::string& text, CGFloat pointSize);
// A read-only block of wrapped text (a text view).
std::shared_ptr<UIView> addTextBlock(UIView& parent, const CGRect& frame, const std::string& text, CGFloat pointSize);
// A button of class `T` titled `title` whose touch up inside runs `action`.
template <class T>
std::shared_ptr<T> addButton(UIView& parent, const CGRect& frame, const std::string& title, std::function<void()> action) {
    auto button = add<T>(parent, frame);
    button->setTitle(title, UIControlStateNormal);
    button->addTarget(UIControlEventTouchUpInside, [action = std::move(action)](UIControl&, const UIEvent*) { action(); });
    return button;
}
// A single-tap recogniser on the view that runs `action`; the view takes touches from then on.
void onTap(UIView& view, std::function<void()> action);

// Dims a modal scene's root and centres in it the pop-up's body of `size`, scaled down as one
// where the root is smaller; returns the body.
std::shared_ptr<UIView> addModalBody(UIView& root, CGSize size);

// Keeps the direct subviews of a full-screen scene's root centred as the root changes size.
void keepCentred(UIView& root);

// A weak reference to a controller for the closures it installs.
template <class T>
std::weak_ptr<T> weakOf(T& controller) {
    return std::static_pointer_cast<T>(controller.shared_from_this());
}

// Gives every label of the view's tree, the version label's text label and the title of every
// link button the size `pointSize`, each keeping its own font.
void setFontSizeInTree(UIView& root, CGFloat pointSize, const std::shared_ptr<VersionLabel>& versionLabel);
// The point size at which the label's text fits its width.
CGFloat fittingFontSize(const UILabel& label);

// A new controller of a registered scene, taken as a `T`; null (logged) when there is none.
template <class T>
std::shared_ptr<T> instantiate(const std::string& storyboard, const std::string& scene);

// The mailing-list address the player signed up with, if any.
std::optional<std::string> storedMailingListAddress();

// The pop-ups' dark grey, 0.067.
UIColor popUpBorderGrey();

std::shared_ptr<UIViewController> instantiateScene(const std::string& storyboard, const std::string& scene);

template <class T>
std::shared_ptr<T> instantiate(const std::string& storyboard, const std::string& scene) {
    return std::dynamic_pointer_cast<T>(instantiateScene(storyboard, scene));
}

} // namespace popupkit
