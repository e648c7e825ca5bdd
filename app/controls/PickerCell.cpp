/*
 * Styles a browser cell once, when it wakes from its archive, and recolours its label at each
 * selection change. The base class does both through `look()`, which the two subclasses answer
 * with their own border and resting text colour. The label is held weakly, so it is locked for
 * each use and skipped once it is gone.
 */
#include "app/controls/PickerCell.hpp"

#include "platform/uikit/UIDevice.hpp"

namespace {

constexpr CGFloat kCornerRadius = 4;
// The selection blue, deep enough that the white name on it reads at 5:1.
const UIColor kSelectionBlue(0.3607, 0.4482, 0.5269);

} // namespace

void PickerCell::awakeFromNib() {
    UICollectionViewCell::awakeFromNib();
    const Look l = look();
    auto background = UIView::create(CGRect());
    background->setBackgroundColor(kSelectionBlue);
    background->layer().setBorderWidth(l.borderWidth);
    background->layer().setBorderColor(l.borderColor);
    background->layer().setCornerRadius(kCornerRadius);
    background->layer().setMasksToBounds(true);
    // The platform shows this view behind the content while the cell is selected, so `setSelected`
    // only has the text colour to handle.
    setSelectedBackgroundView(std::move(background));
    contentView()->layer().setBorderWidth(0);
    contentView()->layer().setCornerRadius(kCornerRadius);
    contentView()->layer().setMasksToBounds(true);
    layer().setCornerRadius(kCornerRadius);
    layer().setMasksToBounds(false);
}

void PickerCell::setSelected(bool selected) {
    UICollectionViewCell::setSelected(selected);
    if (auto label = soundLabel_.lock()) label->setTextColor(selected ? UIColor(1, 1, 1) : look().textColor);
}

PickerCell::Look PCMPickerCell::look() const {
    const UIColor light(221 / 255.0, 221 / 255.0, 221 / 255.0);
    return {2.0, light, light};
}

PickerCell::Look PresetPickerCell::look() const {
    return {1.0, UIColor(137 / 255.0, 146 / 255.0, 155 / 255.0), UIColor(204 / 255.0, 204 / 255.0, 204 / 255.0)};
}

void PresetPickerCell::awakeFromNib() {
    // The base runs first; the smaller font is a phone-only addition to its styling.
    PickerCell::awakeFromNib();
    if (UIDevice::current().userInterfaceIdiom() != UIUserInterfaceIdiom::phone) return;
    if (auto label = soundLabel()) label->setFont(label->font().withSize(12));
}
