#pragma once

#include "app/controls/EasyTipView.hpp"
#include "app/presets/SFZDefinition.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UISearchBar.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ImageKnob;
class NSLayoutConstraint;
class StepParamLabel;
class TitleLabel;
class ToggleSwitchOrbel;

// The building blocks of the panels' own layout: knobs, switches, step labels, headings
// and buttons placed into a parent view, in the panels' dark look. Main thread.
namespace panel_views {

// The panels' background and the dark grey of their boxes.
UIColor panelBackground();
UIColor boxBackground();

// The display fonts, or the system font at the size when the font is not installed.
UIFont lcdFont(CGFloat size);
UIFont calculatorFont(CGFloat size);

// A panel's root view: at each layout pass, once its constraints have placed its subviews, it
// runs `layOut` with itself (a panel arranges its boxes for the space it is given there).
class ArrangedView : public UIView {
public:
    std::function<void(UIView&)> layOut;

protected:
    void layoutSubviews() override;
};

// A view of the panel's design size (1024 by 400) that follows its superview's size.
std::shared_ptr<ArrangedView> panelRootView();

// Whether a panel area of `size` is smaller than the panels' design size: there a panel shows
// its compact arrangement, which keeps every control inside the area (a phone's is 812 by 180).
bool isCompactArea(CGSize size);

// The frames a panel's builder gave its views and a compact arrangement laid over them:
// `place` moves a view for the compact arrangement, `restore` puts every moved view back
// exactly where the builder placed it.
class Arrangement {
public:
    // Takes the frames of every view below `root` as the design ones.
    void capture(const UIView& root);
    void place(const std::shared_ptr<UIView>& view, const CGRect& frame);
    // Places a knob or a switch and the caption its builder put below it (the next subview).
    void placeWithCaption(const std::shared_ptr<UIView>& control, const CGRect& frame);
    void restore();

private:
    std::vector<std::pair<std::weak_ptr<UIView>, CGRect>> design_; // parents before children
    std::vector<const UIView*> moved_;
};

// Takes the frames of `root`'s views as the design ones and, at each layout pass, lays the
// compact arrangement (`arrange`, given the root) over them while the root is smaller than the
// design, or puts them back otherwise. `arrange` holds its panel weakly.
void installCompactArrangement(ArrangedView& root, std::function<void(Arrangement&, const UIView&)> arrange);

// The frame of the caption below a control at `frame`.
CGRect captionFrame(const CGRect& frame);

// Narrows, for a compact arrangement, a label whose fitted font size sets a panel's text size
// on a phone to the width its text takes at `size` (centred where it stood), so the fitted
// size comes to `size` at every appearance; the label itself shrinks its text to its width.
void fitReferenceLabel(Arrangement& arrangement, const std::shared_ptr<UILabel>& label, CGFloat size);

// Places, for a compact arrangement, a stepper's row at `x`, `y`: its minus button, its value
// and its plus button side by side, 26 points high, and its caption above them across the row.
void arrangeStepper(Arrangement& arrangement, const std::shared_ptr<UIView>& caption,
                    const std::shared_ptr<UIView>& minus, const std::shared_ptr<UIView>& value,
                    const std::shared_ptr<UIView>& plus, CGPoint origin, CGFloat buttonWidth, CGFloat valueWidth);

// The compact size of the switches at the top right of a box.
inline constexpr CGSize kCompactSwitchSize{44, 20};

// Places, for a compact arrangement, a box at `frame` with its heading (its first subview) at
// its top left, its on/off switch (when there is one) at its top right and its knobs, each
// `knobSize` wide and high, side by side in equal shares of its width at `knobY`, their
// captions below them.
void arrangeKnobBox(Arrangement& arrangement, const std::shared_ptr<UIView>& box, const CGRect& frame,
                    const std::shared_ptr<UIView>& toggle, const std::vector<std::shared_ptr<UIView>>& knobs,
                    CGFloat knobSize, CGFloat knobY);
// Whether a compact panel area is low: the space a phone's middle keyboard height leaves above
// the control row (about 106 points). There a panel's boxes put their headings and switches
// beside their knobs instead of above them.
bool isLowArea(CGSize size);

// The knob size of a low arrangement whose rows are `rowHeight` high: the knob and its caption
// below it fill the row, up to `largest`.
CGFloat lowKnobSize(CGFloat rowHeight, CGFloat largest = 36);

// Places, for a low arrangement, a box at `frame` with its heading (its first subview) at its
// top left, its on/off switch (when there is one) below the heading, both in a column
// `columnWidth` wide, and its knobs, each `knobSize` wide and high, side by side in equal
// shares of the width right of that column, their captions below them.
void arrangeLowKnobBox(Arrangement& arrangement, const std::shared_ptr<UIView>& box, const CGRect& frame,
                       const std::shared_ptr<UIView>& toggle, const std::vector<std::shared_ptr<UIView>>& knobs,
                       CGFloat knobSize, CGFloat columnWidth);
// The width a low box needs for `knobs` knobs of `knobSize` beside a column `columnWidth` wide.
CGFloat lowKnobBoxWidth(std::size_t knobs, CGFloat knobSize, CGFloat columnWidth);

// A box with rounded corners in the box colour.
std::shared_ptr<UIView> addBox(UIView& parent, const CGRect& frame);
// A film-strip knob with its name below it.
std::shared_ptr<ImageKnob> addKnob(UIView& parent, const CGRect& frame, const std::string& name);
// An on/off switch showing "ON" and "OFF", with its name beside it when one is given.
std::shared_ptr<ToggleSwitchOrbel> addToggle(UIView& parent, const CGRect& frame, const std::string& name = {});
std::shared_ptr<StepParamLabel> addStepLabel(UIView& parent, const CGRect& frame);
std::shared_ptr<TitleLabel> addTitle(UIView& parent, const CGRect& frame, const std::string& text);
std::shared_ptr<UILabel> addCaption(UIView& parent, const CGRect& frame, const std::string& text);
// A plain button whose touch-down (or touch-up inside) runs `action`.
std::shared_ptr<UIButton> addButton(UIView& parent, const CGRect& frame, const std::string& title,
                                    std::function<void(UIButton&)> action, bool onTouchDown = false);

// The frame of the screens that cover a panel (the sound browser, the LFO panel): a box over
// the whole root view with a header bar along its top; returns both.
std::pair<std::shared_ptr<UIView>, std::shared_ptr<UIView>> addCoverFrame(UIView& root, CGFloat headerHeight);
// The sound grids' cells, made for the reuse identifier "collectionViewCell": a sound cell or
// (`presetLook`) a preset-browser cell, its label centred in the system font at 13 points and
// spanning the cell less 4 points on each side.
UICollectionView::CellFactory nameCells(bool presetLook);
inline constexpr const char* kNameCellIdentifier = "collectionViewCell";
// A sound grid's cell at `indexPath`, dequeued and showing the name of that row of `sounds`;
// a plain cell when none can be dequeued.
std::shared_ptr<UICollectionViewCell> soundCell(UICollectionView& grid, const IndexPath& indexPath,
                                                const std::vector<SFZDefinition>& sounds);

// Gives a sound search's bar its look (black, Cancel shown, dark keyboard, white text in the
// system font at 16 points, the placeholder "Search" in light grey) and `delegate`, adds it to
// `holder` and pins its four edges to `edges`'.
void installSearchBar(UISearchBar& bar, const std::shared_ptr<UISearchBarDelegate>& delegate, UIView& holder,
                      UIView& edges);

// Sets the constraint's constant when it differs: an unchanged constant asks for no new layout
// pass, so a layout pass may set it again without starting another.
void setConstraintConstant(NSLayoutConstraint& constraint, CGFloat constant);

// A clear view at `frame` holding a panel's boxes, placed by the constraints its panel gives it
// (its autoresizing mask makes none).
std::shared_ptr<UIView> addContentView(UIView& root, const CGRect& frame);

// Shows `child` over the whole of `parent`'s view as a child controller, following its size,
// with its appearance callbacks; and takes it off again.
void embedChild(UIViewController& parent, const std::shared_ptr<UIViewController>& child);
void removeChild(UIViewController& child);

// Every view of class `T` in the tree: `root` first, then depth first in subview order.
template <class T>
std::vector<std::shared_ptr<T>> viewsOfType(const std::shared_ptr<UIView>& root) {
    std::vector<std::shared_ptr<T>> found;
    std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& view) {
        if (auto typed = std::dynamic_pointer_cast<T>(view)) found.push_back(typed);
        for (const auto& sub : view->subviews()) visit(sub);
    };
    if (root) visit(root);
    return found;
}

// Every label of the tree in its own font at `size`; then, with `titleSize`, every heading at that.
void setLabelFontSizes(const std::shared_ptr<UIView>& root, CGFloat size, std::optional<CGFloat> titleSize = {});

// Whether the device is a phone.
bool isPhone();

// The first-run tips' look: the tooltip's defaults in the small display font at 14 points,
// white text on a black bubble, the arrow on top.
EasyTipPreferences tipPreferences();

} // namespace panel_views
