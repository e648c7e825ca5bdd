/*
 * Draws a banks-table row whose text and buttons follow from its collection, its bank text and
 * whether it is selected. updateContents turns these into label text, hidden flags and the width
 * constant; layoutSubviews then reads the share button's flag and the constant back to set frames.
 * Selecting a row calls updateContents, but collection and bankText are plain fields, so whoever
 * changes them must call it too.
 */
#include "app/panels/PresetCollectionCell.hpp"

#include "app/panels/PresetCell.hpp"
#include "app/presets/PresetBank.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"

namespace {

// Light grey on the list's dark ground; white when selected.
const UIColor kText(0.7, 0.7, 0.7, 1);
const UIColor kSelectedBackground(0.3048269, 0.3714480, 0.4334356, 1);
const UIColor kClear(65 / 255.0, 70 / 255.0, 77 / 255.0, 0);

std::shared_ptr<UIButton> rowButton(const std::shared_ptr<UIView>& parent, const std::string& title,
                                    const std::string& imageName) {
    auto button = UIView::create<UIButton>(CGRect(0, 0, 46, 26));
    if (auto image = UIImage::named(imageName)) button->setImage(image, UIControlStateNormal);
    else button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFont(10));
    button->setBackgroundColor(UIColor(0.2, 0.24, 0.28, 1));
    button->layer().setCornerRadius(4);
    parent->addSubview(button);
    return button;
}

} // namespace

void PresetCollectionCell::initWithStyle(CellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyle(style, reuseIdentifier);
    const auto& content = contentView();
    auto label = UIView::create<UILabel>(CGRect(10, 0, 200, 32));
    label->setFont(UIFont::systemFont(14));
    // A selected bank row gives room to its buttons (and in editing mode to its grips): the name shrinks.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.75);
    content->addSubview(label);
    nameLabel = label;
    auto buttons = UIView::create(CGRect());
    buttons->setOpaque(false);
    content->addSubview(buttons);
    editButtonsView = buttons;
    // Both buttons go directly into the content view with no position yet; layoutSubviews places
    // them in its coordinates.
    auto edit = rowButton(content, "Edit", "vl_rename");
    auto share = rowButton(content, "Share", "vl_share");
    editButton = edit;
    shareButton = share;
    auto width = edit->widthAnchor().constraint(editButtonWidth);
    width->setActive(true);
    editButtonWidthConstraint = width;
    // Weak, since the cell's own views keep the buttons and, with them, these closures.
    std::weak_ptr<PresetCollectionCell> weak = std::static_pointer_cast<PresetCollectionCell>(shared_from_this());
    edit->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        if (auto c = weak.lock()) c->editPressed();
    });
    share->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        if (auto c = weak.lock()) c->sharePressed();
    });
    awakeFromNib();
}

void PresetCollectionCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    auto clear = UIView::create(CGRect());
    clear->setBackgroundColor(UIColor(0, 0, 0, 0));
    setSelectedBackgroundView(clear);
    auto label = nameLabel.lock();
    if (label && UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone)
        label->setFont(label->font().withSize(11));
    if (label) label->setTextColor(UIColor(1, 1, 1, 1));
    updateContents();
}

// The cast gives null both for a fixed collection and for no collection at all, so either counts
// as not editable.
bool PresetCollectionCell::isEditableBank() const {
    const auto* bank = dynamic_cast<const PresetBank*>(collection.get());
    return bank && bank->name != kFavoritesBankName;
}

void PresetCollectionCell::updateContents() {
    // Bank text "3" and a collection named "Pads" give "3: Pads"; without bank text the name
    // stands alone.
    const std::string prefix = bankText ? *bankText + ": " : std::string();
    if (auto label = nameLabel.lock())
        label->setText(prefix + (collection ? collection->collectionName() : std::string("No collection defined in cell")));
    // The slot follows selection alone: a selected row whose edit button is hidden still gives up
    // the 50 points.
    if (auto width = editButtonWidthConstraint.lock()) width->setConstant(isSelected() ? editButtonWidth : 0);
    if (auto edit = editButton.lock()) edit->setHidden(!(isSelected() && isEditableBank()));
    // The favourites bank can be shared though not edited, so this test is wider than
    // isEditableBank.
    const bool isBank = dynamic_cast<const PresetBank*>(collection.get()) != nullptr;
    if (auto share = shareButton.lock()) share->setHidden(!(isSelected() && isBank));
    setNeedsLayout();
}

void PresetCollectionCell::setSelected(bool selected, bool animated) {
    // The base call must come first: updateContents asks isSelected, which would otherwise still
    // give the old state.
    UITableViewCell::setSelected(selected, animated);
    if (auto label = nameLabel.lock()) label->setTextColor(selected ? UIColor::whiteColor() : kText);
    setBackgroundColor(selected ? kSelectedBackground : kClear);
    updateContents();
}

// Buttons 46 wide in slots of 50 leave gaps of 4. In a selected row 300 wide with both shown,
// share starts at 250, edit at 200, and the label is 300 - 50 - 50 - 14 = 186 wide, ending at 196.
// A hidden share button takes no room.
void PresetCollectionCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect c = contentView()->bounds();
    auto width = editButtonWidthConstraint.lock();
    const CGFloat slot = width ? width->constant() : 0;
    const CGFloat buttonY = (c.height() - 26) / 2;
    auto share = shareButton.lock();
    const CGFloat shareWidth = share && !share->isHidden() ? 50 : 0;
    if (share) share->setFrame(CGRect(c.maxX() - shareWidth, buttonY, 46, 26));
    if (auto edit = editButton.lock()) edit->setFrame(CGRect(c.maxX() - shareWidth - slot, buttonY, 46, 26));
    if (auto label = nameLabel.lock()) label->setFrame(CGRect(10, 0, std::max<CGFloat>(0, c.width() - slot - shareWidth - 14), c.height()));
    tintReorderGrip(*this);
}

// Hands over the cell itself, from which the screen can read the bank; sharePressed passes
// nothing, leaving the choice of bank to the screen.
void PresetCollectionCell::editPressed() {
    if (auto d = delegate.lock()) d->editBankPressed(*this);
}

void PresetCollectionCell::sharePressed() {
    if (auto d = delegate.lock()) d->shareBankPressed();
}
