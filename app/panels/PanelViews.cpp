/*
 * Builds the panels' controls in one dark look and rearranges them when a panel gets less room
 * than its design size. Builders add views at their design frames; installCompactArrangement then
 * records those frames and hooks into the root's layout pass, which either runs the panel's
 * compact arrangement or restores the design. The arranging helpers find headings and captions by
 * subview order, so the order in which the builders add views is part of the contract. The rest
 * serves the sound grids, the search bars and child controllers.
 */
#include "app/panels/PanelViews.hpp"

#include "app/controls/ImageKnob.hpp"
#include "app/controls/PickerCell.hpp"
#include "app/controls/StepParamLabel.hpp"
#include "app/controls/TitleLabel.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"

#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <algorithm>
#include <cmath>

namespace panel_views {

namespace {

constexpr CGFloat kCaptionHeight = 14;
// Both the size a panel root is created at and the limit for compact areas, so a fresh root counts
// as full size.
constexpr CGSize kDesignSize{1024, 400};
// Below this height a compact panel area is low; a phone's normal keyboard height leaves 180.
constexpr CGFloat kLowHeight = 150;
// The width a knob of a low box takes with its caption below it.
constexpr CGFloat kLowKnobShare = 46;

UIFont fontOr(const char* name, CGFloat size) {
    // A named font may be missing on the device; the system font then keeps the text readable at
    // the same size.
    if (auto font = UIFont::named(name, size)) return *font;
    return UIFont::systemFont(size);
}

} // namespace

UIColor panelBackground() { return UIColor(0.118, 0.118, 0.125); }
UIColor boxBackground() { return UIColor(0.165, 0.169, 0.180); }

UIFont lcdFont(CGFloat size) { return fontOr("lcd-hd44780u-a02", size); }
UIFont calculatorFont(CGFloat size) { return fontOr("Scientific Calculator LCD", size); }

void ArrangedView::layoutSubviews() {
    UIView::layoutSubviews();
    if (layOut) layOut(*this);
}

std::shared_ptr<ArrangedView> panelRootView() {
    auto view = UIView::create<ArrangedView>(CGRect(0, 0, kDesignSize.width, kDesignSize.height));
    view->setBackgroundColor(panelBackground());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return view;
}

// One short side is enough: 812 by 400 is compact, and 1024 by 400 is not.
bool isCompactArea(CGSize size) { return size.width < kDesignSize.width || size.height < kDesignSize.height; }

void Arrangement::capture(const UIView& root) {
    // A second capture replaces the first. Views added after it have no recorded frame, so restore
    // cannot put them back.
    design_.clear();
    std::function<void(const UIView&)> visit = [&](const UIView& view) {
        for (const auto& sub : view.subviews()) {
            // The parent is recorded before the walk goes into its children, which gives restore
            // the order it relies on. The list holds views weakly and does not keep removed ones
            // alive.
            design_.emplace_back(sub, sub->frame());
            visit(*sub);
        }
    };
    visit(root);
}

void Arrangement::place(const std::shared_ptr<UIView>& view, const CGRect& frame) {
    if (!view) return;
    // Each view is listed once however many layout passes move it. The raw pointers serve only for
    // comparison and are never dereferenced, so a destroyed view does no harm in the list.
    if (std::find(moved_.begin(), moved_.end(), view.get()) == moved_.end()) moved_.push_back(view.get());
    view->setFrame(frame);
}

void Arrangement::placeWithCaption(const std::shared_ptr<UIView>& control, const CGRect& frame) {
    place(control, frame);
    const auto parent = control ? control->superview() : nullptr;
    if (!parent) return;
    const auto& siblings = parent->subviews();
    // The caption is found by position: it has to be the sibling right after the control. If that
    // sibling is not a label, or the control is the last subview, only the control moves.
    const auto it = std::find(siblings.begin(), siblings.end(), control);
    if (it != siblings.end() && std::next(it) != siblings.end())
        if (auto caption = std::dynamic_pointer_cast<UILabel>(*std::next(it))) place(caption, captionFrame(frame));
}

void Arrangement::restore() {
    // With nothing moved, a full-size layout pass leaves the frames alone, including those that
    // autoresizing has set.
    if (moved_.empty()) return;
    // Parents first: a parent's autoresizing of its subviews is then undone by their own frames.
    for (const auto& [weak, frame] : design_)
        if (auto view = weak.lock(); view && std::find(moved_.begin(), moved_.end(), view.get()) != moved_.end())
            view->setFrame(frame);
    // Emptied so that the following full-size passes return at once, until a compact pass moves
    // views again.
    moved_.clear();
}

void installCompactArrangement(ArrangedView& root, std::function<void(Arrangement&, const UIView&)> arrange) {
    // Shared by the root's layout closure, so the recorded frames live as long as that closure.
    // The capture happens right here, so the builder must have added and placed its views before
    // this call.
    auto arrangement = std::make_shared<Arrangement>();
    arrangement->capture(root);
    root.layOut = [arrangement, arrange = std::move(arrange)](UIView& view) {
        if (isCompactArea(view.bounds().size)) arrange(*arrangement, view);
        else arrangement->restore();
    };
}

void arrangeStepper(Arrangement& arrangement, const std::shared_ptr<UIView>& caption,
                    const std::shared_ptr<UIView>& minus, const std::shared_ptr<UIView>& value,
                    const std::shared_ptr<UIView>& plus, CGPoint origin, CGFloat buttonWidth, CGFloat valueWidth) {
    constexpr CGFloat kHeight = 26, kGap = 2;
    const CGFloat x = origin.x, y = origin.y;
    // With x 10, buttons 26 wide and a value 50 wide, minus spans 10 to 36, the value 38 to 88 and
    // plus 90 to 116; the caption spans the same 10 to 116. It starts 16 above the row and is 14
    // high, which leaves a gap of 2, so `origin.y` needs at least 16 points above it.
    arrangement.place(caption, CGRect(x, y - 16, 2 * (buttonWidth + kGap) + valueWidth, kCaptionHeight));
    arrangement.place(minus, CGRect(x, y, buttonWidth, kHeight));
    arrangement.place(value, CGRect(x + buttonWidth + kGap, y, valueWidth, kHeight));
    arrangement.place(plus, CGRect(x + buttonWidth + valueWidth + 2 * kGap, y, buttonWidth, kHeight));
}

CGRect captionFrame(const CGRect& frame) {
    // Ten points wider on each side than the control, so that a name longer than a small knob
    // still fits. A control at (20, 30) sized 40 by 40 gets its caption at (10, 72), 60 wide.
    return CGRect(frame.minX() - 10, frame.maxY() + 2, frame.width() + 20, kCaptionHeight);
}

void arrangeKnobBox(Arrangement& arrangement, const std::shared_ptr<UIView>& box, const CGRect& frame,
                    const std::shared_ptr<UIView>& toggle, const std::vector<std::shared_ptr<UIView>>& knobs,
                    CGFloat knobSize, CGFloat knobY) {
    // Without a box nothing is placed, not even the switch and the knobs.
    if (!box) return;
    arrangement.place(box, frame);
    const CGFloat width = frame.width();
    // In the box's own coordinates, as its subviews are. In a box 200 wide the switch starts at
    // 148, and the heading gets 136 points beside it, or 184 when there is no switch.
    const CGRect switchFrame(width - 8 - kCompactSwitchSize.width, 4, kCompactSwitchSize.width,
                             kCompactSwitchSize.height);
    if (toggle) arrangement.place(toggle, switchFrame);
    if (!box->subviews().empty())
        arrangement.place(box->subviews().front(),
                          CGRect(8, 4, (toggle ? switchFrame.minX() - 4 : width - 8) - 8, 20));
    // Four points stay free at each side, and the knobs are centred in equal shares of the rest. A
    // width of 200 with three knobs of 40 gives shares of 64 and knobs at 16, 80 and 144. The
    // minimum of one avoids dividing by zero for a box without knobs.
    const CGFloat share = (width - 8) / static_cast<CGFloat>(std::max<std::size_t>(1, knobs.size()));
    for (std::size_t i = 0; i < knobs.size(); ++i)
        arrangement.placeWithCaption(
            knobs[i], CGRect(std::round(4 + share * static_cast<CGFloat>(i) + (share - knobSize) / 2), knobY, knobSize,
                             knobSize));
}

// The limit itself is not low: 812 by 150 stays merely compact, while 812 by 149 is low.
bool isLowArea(CGSize size) { return isCompactArea(size) && size.height < kLowHeight; }

CGFloat lowKnobSize(CGFloat rowHeight, CGFloat largest) {
    // The caption and 8 points of gaps come off the row first: a row of 50 gives 28, and one of
    // 100 stops at `largest`. A row under 38 still gives 16, which then overfills it. `largest`
    // must not be below 16, as std::clamp needs its bounds in order.
    return std::clamp<CGFloat>(std::floor(rowHeight - kCaptionHeight - 8), 16, largest);
}

CGFloat lowKnobBoxWidth(std::size_t knobs, CGFloat knobSize, CGFloat columnWidth) {
    // Up to a knob size of 32 the fixed share decides, and above it the knob plus 14 does. Three
    // knobs of 28 beside a column of 70 need 70 + 138 + 4 = 212. The last 4 is the right margin
    // that arrangeLowKnobBox subtracts again, so at this width its shares come out at exactly 46.
    return columnWidth + static_cast<CGFloat>(knobs) * std::max(kLowKnobShare, knobSize + 14) + 4;
}

void arrangeLowKnobBox(Arrangement& arrangement, const std::shared_ptr<UIView>& box, const CGRect& frame,
                       const std::shared_ptr<UIView>& toggle, const std::vector<std::shared_ptr<UIView>>& knobs,
                       CGFloat knobSize, CGFloat columnWidth) {
    if (!box) return;
    arrangement.place(box, frame);
    if (!box->subviews().empty()) arrangement.place(box->subviews().front(), CGRect(8, 2, columnWidth - 10, 20));
    if (toggle)
        arrangement.place(toggle, CGRect(8, 24, kCompactSwitchSize.width, kCompactSwitchSize.height));
    const CGFloat share = (frame.width() - columnWidth - 4) / static_cast<CGFloat>(std::max<std::size_t>(1, knobs.size()));
    // Centres the knob together with its caption and the gap of 2 between them, but never closer
    // than 3 points to the top. A box 60 high with a knob of 28 gives 8.
    const CGFloat y = std::max<CGFloat>(3, std::floor((frame.height() - knobSize - kCaptionHeight - 2) / 2));
    for (std::size_t i = 0; i < knobs.size(); ++i)
        arrangement.placeWithCaption(
            knobs[i], CGRect(std::round(columnWidth + share * static_cast<CGFloat>(i) + (share - knobSize) / 2), y,
                             knobSize, knobSize));
}

void fitReferenceLabel(Arrangement& arrangement, const std::shared_ptr<UILabel>& label, CGFloat size) {
    if (!label) return;
    // Starts from the frame the label has now, which may already be narrowed by an earlier pass.
    // Repeating it is stable, since a centred label keeps its middle and any other its left edge:
    // a centred label at 100, 80 wide, whose text takes 50, goes to 115 and stays there.
    const CGRect frame = label->frame();
    const CGFloat width =
        std::ceil(NSStringDrawing::size(label->text(), NSTextAttributes{label->font().withSize(size)}).width);
    const CGFloat x = label->textAlignment() == NSTextAlignment::center ? frame.midX() - width / 2 : frame.minX();
    arrangement.place(label, CGRect(x, frame.minY(), width, frame.height()));
    label->setAdjustsFontSizeToFitWidth(true);
}

std::shared_ptr<UIView> addBox(UIView& parent, const CGRect& frame) {
    auto box = UIView::create(frame);
    box->setBackgroundColor(boxBackground());
    box->layer().setCornerRadius(8);
    parent.addSubview(box);
    return box;
}

std::shared_ptr<UILabel> addCaption(UIView& parent, const CGRect& frame, const std::string& text) {
    auto label = UIView::create<UILabel>(frame);
    label->setText(text);
    label->setFont(UIFont::systemFont(10));
    label->setTextColor(UIColor::white(0.733));
    label->setTextAlignment(NSTextAlignment::center);
    parent.addSubview(label);
    return label;
}

std::shared_ptr<TitleLabel> addTitle(UIView& parent, const CGRect& frame, const std::string& text) {
    auto label = UIView::create<TitleLabel>(frame);
    label->setText(text);
    label->setFont(UIFont::boldSystemFont(12));
    label->setTextColor(UIColor::white(0.9));
    // The box arrangers treat a box's first subview as its heading, so a builder adds the title
    // before the box's other controls.
    parent.addSubview(label);
    return label;
}

std::shared_ptr<ImageKnob> addKnob(UIView& parent, const CGRect& frame, const std::string& name) {
    auto knob = UIView::fromArchive<ImageKnob>(NSCoder{{"frame", frame},
                                                       {"totalFrames", 101.0},
                                                       {"imageName", std::string("knob_")},
                                                       {"addBackground", 1.0}});
    // The caption must follow the knob directly among the subviews, because placeWithCaption looks
    // for it there.
    parent.addSubview(knob);
    addCaption(parent, captionFrame(frame), name);
    return knob;
}

std::shared_ptr<ToggleSwitchOrbel> addToggle(UIView& parent, const CGRect& frame, const std::string& name) {
    auto toggle = UIView::fromArchive<ToggleSwitchOrbel>(NSCoder{{"frame", frame}});
    toggle->setTitle("OFF", UIControlStateNormal);
    toggle->setTitle("ON", UIControlStateSelected);
    toggle->setTitleColor(UIColor::white(0.6), UIControlStateNormal);
    toggle->setTitleColor(UIColor(0.95, 0.33, 0.27), UIControlStateSelected);
    toggle->titleLabel()->setFont(UIFont::boldSystemFont(11));
    toggle->setBackgroundColor(UIColor(0.08, 0.08, 0.09));
    toggle->layer().setCornerRadius(4);
    toggle->layer().setBorderWidth(1);
    toggle->layer().setBorderColor(UIColor::white(0.3));
    parent.addSubview(toggle);
    // A switch without a name gets no caption label, so the view added next is its following
    // sibling; place is then the call that moves the switch alone.
    if (!name.empty())
        addCaption(parent, captionFrame(frame), name);
    return toggle;
}

std::shared_ptr<StepParamLabel> addStepLabel(UIView& parent, const CGRect& frame) {
    // A UIKit label ignores touches by default, so the archive turns interaction on. The divisions
    // by 255 turn 8-bit colour channels into the 0 to 1 range.
    auto label = UIView::fromArchive<StepParamLabel>(
        NSCoder{{"frame", frame}, {"backgroundColor", UIColor(34 / 255.0, 34 / 255.0, 36 / 255.0)},
                {"userInteractionEnabled", true}});
    label->setTextColor(UIColor(0.85, 0.85, 0.85));
    label->setTextAlignment(NSTextAlignment::center);
    label->setFont(lcdFont(14));
    parent.addSubview(label);
    return label;
}

std::shared_ptr<UIButton> addButton(UIView& parent, const CGRect& frame, const std::string& title,
                                    std::function<void(UIButton&)> action, bool onTouchDown) {
    auto button = UIView::create<UIButton>(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::white(0.85), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFont(13));
    button->setBackgroundColor(UIColor(0.22, 0.23, 0.25));
    button->layer().setCornerRadius(4);
    // The handler is stored with the button, so an action that held its panel strongly could keep
    // panel and button alive in a cycle. The cast below is sound because the handler is added to
    // this button only.
    button->addTarget(onTouchDown ? UIControlEventTouchDown : UIControlEventTouchUpInside,
                      [action = std::move(action)](UIControl& sender, const UIEvent*) {
                          action(static_cast<UIButton&>(sender));
                      });
    parent.addSubview(button);
    return button;
}

std::pair<std::shared_ptr<UIView>, std::shared_ptr<UIView>> addCoverFrame(UIView& root, CGFloat headerHeight) {
    // The margin is 8 on every side: a root of 700 by 420 gets a container of 684 by 404. The
    // header lies inside the container and so starts at its origin. Only its width is flexible,
    // which keeps `headerHeight` fixed when the root is resized.
    auto container = addBox(root, CGRect(8, 8, root.bounds().width() - 16, root.bounds().height() - 16));
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto header = addBox(*container, CGRect(0, 0, container->bounds().width(), headerHeight));
    header->setBackgroundColor(UIColor(0.13, 0.14, 0.16));
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return {container, header};
}

UICollectionView::CellFactory nameCells(bool presetLook) {
    return [presetLook]() -> std::shared_ptr<UICollectionViewCell> {
        // Made anew on every call, as a view can have only one superview. At 112 by 34 inside a
        // cell of 120 by 42 it leaves 4 points all round, and the flexible mask keeps those
        // margins when the grid resizes the cell.
        auto label = UIView::create<UILabel>(CGRect(4, 4, 112, 34));
        label->setFont(UIFont::systemFont(13));
        label->setTextAlignment(NSTextAlignment::center);
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        const NSCoder archive{{"frame", CGRect(0, 0, 120, 42)}};
        std::shared_ptr<PickerCell> cell;
        if (presetLook) cell = UIView::fromArchive<PresetPickerCell>(archive, label);
        else cell = UIView::fromArchive<PCMPickerCell>(archive, label);
        cell->contentView()->addSubview(label);
        return cell;
    };
}

std::shared_ptr<UICollectionViewCell> soundCell(UICollectionView& grid, const IndexPath& indexPath,
                                                const std::vector<SFZDefinition>& sounds) {
    auto cell = std::dynamic_pointer_cast<PickerCell>(grid.dequeueReusableCell(kNameCellIdentifier, indexPath));
    if (!cell) return UIView::create<UICollectionViewCell>(CGRect());
    // A row outside the list leaves the label's text as it is instead of reading past the end.
    if (auto label = cell->soundLabel(); label && indexPath.row >= 0 && indexPath.row < static_cast<int>(sounds.size()))
        label->setText(sounds[static_cast<std::size_t>(indexPath.row)].name);
    return cell;
}

void installSearchBar(UISearchBar& bar, const std::shared_ptr<UISearchBarDelegate>& delegate, UIView& holder,
                      UIView& edges) {
    bar.setDelegate(delegate);
    bar.setBarStyle(UISearchBar::BarStyle::black);
    bar.setShowsCancelButton(true);
    bar.setKeyboardAppearance(UIKeyboardAppearance::dark);
    if (const auto& field = bar.searchField()) {
        field->setTextColor(UIColor::whiteColor());
        field->setFont(UIFont::systemFont(16));
        field->setPlaceholder("Search");
        field->setPlaceholderColor(UIColor::white(0.733333));
    }
    // Otherwise the bar's initial frame would be turned into constraints that conflict with the
    // four edge pins.
    bar.setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added before the constraints are activated, since both ends need a common ancestor by then;
    // `edges` therefore has to be in the same view tree as `holder`. The bar must be owned by a
    // shared_ptr for shared_from_this.
    holder.addSubview(bar.shared_from_this());
    NSLayoutConstraint::activate({bar.topAnchor().constraint(edges.topAnchor()),
                                  bar.bottomAnchor().constraint(edges.bottomAnchor()),
                                  bar.leadingAnchor().constraint(edges.leadingAnchor()),
                                  bar.trailingAnchor().constraint(edges.trailingAnchor())});
}

void setConstraintConstant(NSLayoutConstraint& constraint, CGFloat constant) {
    if (constraint.constant() != constant) constraint.setConstant(constant);
}

std::shared_ptr<UIView> addContentView(UIView& root, const CGRect& frame) {
    auto content = UIView::create(frame);
    content->setBackgroundColor(UIColor(0, 0, 0, 0));
    // Stops the frame from producing constraints of its own, which would fight those the panel
    // adds.
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(content);
    return content;
}

void embedChild(UIViewController& parent, const std::shared_ptr<UIViewController>& child) {
    // Follows UIKit's order for containers: the child joins the parent first, its appearance
    // callbacks enclose the insertion of its view, and didMoveToParent closes the sequence.
    parent.addChild(child);
    child->view()->setFrame(parent.view()->bounds());
    child->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    child->viewWillAppear(false);
    parent.view()->addSubview(child->view());
    child->viewDidAppear(false);
    child->didMoveToParent(&parent);
}

void removeChild(UIViewController& child) {
    child.willMoveToParent(nullptr);
    // Asking for the view would load it, so a child that was never shown skips the view steps and
    // is only detached.
    if (child.isViewLoaded()) {
        child.viewWillDisappear(false);
        child.view()->removeFromSuperview();
    }
    child.removeFromParent();
}

void setLabelFontSizes(const std::shared_ptr<UIView>& root, CGFloat size, std::optional<CGFloat> titleSize) {
    // Headings are sized in a second pass, so `titleSize` wins for a heading that also counts as a
    // label. With 12 and 16, plain labels end at 12 and headings at 16. A null root changes
    // nothing.
    for (const auto& label : viewsOfType<UILabel>(root)) label->setFont(label->font().withSize(size));
    if (titleSize)
        for (const auto& title : viewsOfType<TitleLabel>(root)) title->setFont(title->font().withSize(*titleSize));
}

bool isPhone() { return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone; }

EasyTipPreferences tipPreferences() {
    // Returned by value, so a caller can adjust its copy without changing the look of other tips.
    EasyTipPreferences preferences;
    preferences.drawing.font = lcdFont(14);
    preferences.drawing.foregroundColor = UIColor::whiteColor();
    preferences.drawing.backgroundColor = UIColor::black();
    preferences.drawing.arrowPosition = EasyTipArrowPosition::top;
    return preferences;
}

} // namespace panel_views
