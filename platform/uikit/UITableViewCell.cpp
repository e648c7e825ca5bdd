/*
 * Builds a table row's subviews, arranges them and paints its accessory and selection. The
 * initialisers go through makeSubviews, which matches the labels to style_, so the layout can rely
 * on a detail label being there in the styles that use one. The selection setters share
 * showSelection, which derives the background from selected_, highlighted_ and selectionStyle_.
 * The layout divides the width between the content view and whatever accessory and editing
 * controls are present.
 */
#include "platform/uikit/UITableViewCell.hpp"

#include "platform/uikit/CGContext.hpp"

#include <algorithm>

namespace {

constexpr CGRect kDefaultCellFrame{0, 0, 320, 44};
constexpr CGFloat kTextInset = 16;

bool hasDetail(UITableViewCell::CellStyle style) {
    return style != UITableViewCell::CellStyle::defaultStyle;
}

} // namespace

void UITableViewCell::initWithStyle(CellStyle style, const std::string& reuseIdentifier) {
    // Set before initWithFrame, because makeSubviews reads style_ there to decide whether to
    // create the detail label.
    style_ = style;
    reuseIdentifier_ = reuseIdentifier;
    initWithFrame(kDefaultCellFrame);
}

void UITableViewCell::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    makeSubviews();
}

bool UITableViewCell::initWithCoder(const NSCoder& coder) {
    // Gives the cell its content view and text label before the base reads the coder; an archived
    // style reruns makeSubviews to add or drop the detail label.
    makeSubviews();
    return UIView::initWithCoder(coder);
}

bool UITableViewCell::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    double number = 0;
    if (key == "reuseIdentifier") {
        const std::string* text = platform::archivedValue<std::string>(value);
        if (text) reuseIdentifier_ = *text;
        return text != nullptr;
    }
    // The range check comes before the cast, so 7 or NaN never becomes a CellStyle and goes to the
    // base instead, while 2.7 is truncated to 2 (value2).
    if (key == "style" && platform::archivedNumber(value, number) && number >= 0 && number <= 3) {
        style_ = static_cast<CellStyle>(static_cast<int>(number));
        makeSubviews();
        return true;
    }
    if (key == "accessoryType" && platform::archivedNumber(value, number) && number >= 0 && number <= 4) {
        setAccessoryType(static_cast<AccessoryType>(static_cast<int>(number)));
        return true;
    }
    return UIView::setArchivedValue(key, value);
}

// Can run again after a style change: the content view and text label are made once, and just the
// detail label is added or removed.
void UITableViewCell::makeSubviews() {
    setOpaque(false);
    if (!contentView_) {
        contentView_ = UIView::create(bounds());
        contentView_->setOpaque(false);
        addSubview(contentView_);
        textLabel_ = UIView::create<UILabel>(CGRect());
        contentView_->addSubview(textLabel_);
    }
    if (hasDetail(style_) && !detailTextLabel_) {
        detailTextLabel_ = UIView::create<UILabel>(CGRect());
        detailTextLabel_->setTextColor(UIColor::systemGray());
        contentView_->addSubview(detailTextLabel_);
    } else if (!hasDetail(style_) && detailTextLabel_) {
        detailTextLabel_->removeFromSuperview();
        detailTextLabel_.reset();
    }
    setNeedsLayout();
}

void UITableViewCell::setAccessoryType(AccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    // The old view is detached before it is replaced, or it would stay in the cell with
    // selectedBackground_ no longer pointing to it. Passing null brings back the default
    // background.
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    showSelection();
}

void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    showSelection();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    showSelection();
}

void UITableViewCell::prepareForReuse() {
    selected_ = highlighted_ = false;
    setShowsDeleteConfirmation(false);
    showSelection();
}

void UITableViewCell::showSelection() {
    const bool shown = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::none;
    if (!selectedBackground_ && !defaultSelectedBackground_) {
        defaultSelectedBackground_ = UIView::create(bounds());
        defaultSelectedBackground_->setBackgroundColor(UIColor::white(0.82));
    }
    const auto& background = selectedBackground_ ? selectedBackground_ : defaultSelectedBackground_;
    if (selectedBackground_ && defaultSelectedBackground_) defaultSelectedBackground_->removeFromSuperview();
    if (!shown) {
        background->removeFromSuperview();
        return;
    }
    background->setFrame(bounds());
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Index 0 puts the background behind the content view, and a view already in the cell is not
    // inserted again.
    if (background->superview().get() != this) insertSubview(background, 0);
}

void UITableViewCell::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat accessory = accessoryType_ == AccessoryType::none || isEditing() ? 0 : kAccessoryWidth;
    const CGFloat leading = editable_ ? kEditingControlWidth : 0;
    const CGFloat trailing = accessory + (movable_ ? kEditingControlWidth : 0) + (confirmingDelete_ ? kDeleteButtonWidth : 0);
    // In a 320-point cell that is editable, movable and confirming a delete, leading is 38 and
    // trailing is 0 + 38 + 74 = 112, so the content view spans 38 to 208, where the Delete button
    // starts. The max keeps a narrow cell from getting a negative width.
    contentView_->setFrame(CGRect(leading, 0, std::max(0.0, b.width() - leading - trailing), b.height()));
    layoutEditingControls();
    const CGRect c = contentView_->bounds().insetBy(kTextInset, 0);
    // Insetting by 16 a side leaves nothing when the content view is narrower than 32, so the
    // labels keep their old frames.
    if (c.isNull()) return;
    switch (style_) {
    case CellStyle::defaultStyle: textLabel_->setFrame(c); break;
    case CellStyle::value1:
    case CellStyle::value2:
        textLabel_->setFrame(CGRect(c.minX(), c.minY(), c.width() / 2, c.height()));
        detailTextLabel_->setFrame(CGRect(c.midX(), c.minY(), c.width() / 2, c.height()));
        detailTextLabel_->setTextAlignment(style_ == CellStyle::value1 ? NSTextAlignment::right : NSTextAlignment::left);
        break;
    case CellStyle::subtitle:
        textLabel_->setFrame(CGRect(c.minX(), c.minY(), c.width(), c.height() * 0.6));
        detailTextLabel_->setFrame(CGRect(c.minX(), c.minY() + c.height() * 0.6, c.width(), c.height() * 0.4));
        break;
    }
}

void UITableViewCell::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || accessoryType_ == AccessoryType::none) return;
    const CGRect b = bounds();
    // In a 320 by 44 cell the centre is (300, 22), so the checkmark runs from (293, 22) down to
    // (298, 27) and up to (307, 16).
    const CGFloat x = b.maxX() - kAccessoryWidth / 2, y = b.midY();
    context->saveGState();
    context->setLineWidth(2);
    context->beginPath();
    if (accessoryType_ == AccessoryType::checkmark) {
        context->setStrokeColor(*tintColor());
        context->move({x - 7, y});
        context->addLine({x - 2, y + 5});
        context->addLine({x + 7, y - 6});
    } else {
        // The disclosure chevron.
        context->setStrokeColor(UIColor::systemGray());
        context->move({x - 3, y - 6});
        context->addLine({x + 3, y});
        context->addLine({x - 3, y + 6});
    }
    context->strokePath();
    context->restoreGState();
}
