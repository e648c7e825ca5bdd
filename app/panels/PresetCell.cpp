/*
 * Builds a preset row in code and keeps its look in step with its selection. Setup creates the
 * label, the button strip and a width constraint, then awakeFromNib puts the row in its unselected
 * state. From then on setSelected writes the strip's width into the constraint and asks for
 * layout, and layoutSubviews reads that constant back to place strip and label. Taps go through a
 * weak reference to the cell and on to the delegate; sharing and favouriting use the conductor's
 * current preset, not the one configure stored.
 */
#include "app/panels/PresetCell.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/presets/BankFiles.hpp"
#include "app/presets/PresetsDiagnostics.hpp"
#include "app/presets/PresetsManager.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITableViewCellEditingControls.hpp"

namespace {

const UIColor kSelectedText = UIColor::whiteColor();
const UIColor kText(0.8666667, 0.8666667, 0.8666667, 1);
const UIColor kSelectedBackground(0.2289735, 0.2645685, 0.2929847, 1);
const UIColor kClear(65 / 255.0, 70 / 255.0, 77 / 255.0, 0);
const UIColor kButtonBackground(0.3, 0.34, 0.38, 1);

// A strip button: an image when there is one, else a short title.
std::shared_ptr<UIButton> stripButton(const std::shared_ptr<UIView>& strip, CGFloat x, const std::string& title,
                                      const std::string& imageName) {
    // Four buttons 41 wide, set 43 apart, end at 129 + 41 = 170, inside the 172 of
    // cellButtonWidth; another or a wider button needs that constant raised.
    auto button = UIView::create<UIButton>(CGRect(x, 2, 41, 28));
    if (auto image = UIImage::named(imageName)) button->setImage(image, UIControlStateNormal);
    else button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFont(10));
    button->setBackgroundColor(kButtonBackground);
    button->layer().setCornerRadius(4);
    strip->addSubview(button);
    return button;
}

template <class Cell>
void onTap(UIButton& button, Cell& cell, void (Cell::*action)()) {
    // The button keeps this closure and the cell's views keep the button, so a shared pointer here
    // would stop the cell from being freed. shared_from_this needs the cell to be owned already,
    // which rules out a call from its constructor.
    std::weak_ptr<Cell> weak = std::static_pointer_cast<Cell>(cell.shared_from_this());
    button.addTarget(UIControlEventTouchUpInside, [weak, action](UIControl&, const UIEvent*) {
        if (auto c = weak.lock()) ((*c).*action)();
    });
}

} // namespace

void tintReorderGrip(UITableViewCell& cell) {
    for (const auto& sub : cell.subviews()) {
        auto grip = std::dynamic_pointer_cast<UITableViewCellReorderControl>(sub);
        if (!grip) continue;
        if (auto image = grip->gripView()) {
            // A template image is drawn in the tint colour. Testing the mode first avoids making a
            // new image on each layout pass.
            if (image->image() && image->image()->renderingMode() != UIImage::RenderingMode::alwaysTemplate)
                image->setImage(image->image()->withRenderingMode(UIImage::RenderingMode::alwaysTemplate));
            image->setTintColor(UIColor::whiteColor());
        }
        return;
    }
}

void removeTemporaryShareFile(const std::filesystem::path& file) {
    if (const auto removed = platform::removeFile(file); !removed)
        presetsDiagnostic("error removing all presets at " + file.string() + " : " + removed.error().localizedDescription());
}

// The members are weak and the view tree owns the subviews, so locals hold them until they are
// added. awakeFromNib comes last because it works through these members.
void PresetCell::initWithStyle(CellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyle(style, reuseIdentifier);
    const auto& content = contentView();
    auto label = UIView::create<UILabel>(CGRect(12, 0, 200, 32));
    label->setFont(UIFont::systemFont(15));
    // A selected row gives room to its button strip: the name shrinks.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.75);
    content->addSubview(label);
    presetNameLabel = label;
    auto strip = UIView::create(CGRect(0, 0, cellButtonWidth, 32));
    strip->setOpaque(false);
    content->addSubview(strip);
    cellButtons = strip;
    auto width = strip->widthAnchor().constraint(cellButtonWidth);
    width->setActive(true);
    cellButtonWidthConstraint = width;
    auto rename = stripButton(strip, 0, "Edit", "vl_rename");
    auto duplicate = stripButton(strip, 43, "Copy", "vl_copy");
    auto share = stripButton(strip, 86, "Share", "vl_share");
    auto favorite = stripButton(strip, 129, "Fav", "vl_fav");
    renameButton = rename;
    duplicateButton = duplicate;
    shareButton = share;
    favoriteButton = favorite;
    onTap(*rename, *this, &PresetCell::editPressed);
    onTap(*duplicate, *this, &PresetCell::duplicatePressed);
    onTap(*share, *this, &PresetCell::sharePressed);
    onTap(*favorite, *this, &PresetCell::favoritePressed);
    awakeFromNib();
}

void PresetCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    // A clear view in place of the system highlight leaves the background colour from setSelected
    // visible.
    auto clear = UIView::create(CGRect());
    clear->setBackgroundColor(UIColor(0, 0, 0, 0));
    setSelectedBackgroundView(clear);
    if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone)
        if (auto label = presetNameLabel.lock()) label->setFont(label->font().withSize(12));
    setSelected(false, false);
}

// Bank 2, program 5 and name "Pad" give "2 ▸ 5: Pad"; without a bank, "5: Pad". A number of 0 is
// still shown, since only an absent one is skipped.
std::string PresetCell::rowText(const std::string& name, std::optional<std::uint8_t> programNumber,
                                std::optional<std::uint8_t> bankNumber) {
    std::string text;
    if (bankNumber) text += std::to_string(*bankNumber) + " \u25B8 ";
    if (programNumber) text += std::to_string(*programNumber) + ": ";
    return text + name;
}

void PresetCell::configure(const InstrumentPreset& preset_, std::optional<std::uint8_t> programNumber,
                           std::optional<std::uint8_t> bankNumber, bool isFavorite) {
    preset = preset_;
    if (auto label = presetNameLabel.lock()) label->setText(rowText(preset_.name, programNumber, bankNumber));
    // The flag, not the images, records the lookup, so a missing image isn't searched for again
    // whenever the cell is configured.
    if (!imagesLooked_) {
        favoriteImage_ = UIImage::named("vl_favfilled");
        notFavoriteImage_ = UIImage::named("vl_fav");
        imagesLooked_ = true;
    }
    if (auto favorite = favoriteButton.lock())
        if (const auto& image = isFavorite ? favoriteImage_ : notFavoriteImage_) favorite->setImage(image, UIControlStateNormal);
}

void PresetCell::setSelected(bool selected, bool animated) {
    auto duplicate = duplicateButton.lock();
    // UIKit may change the backgrounds of a cell's subviews during selection, so the colour is
    // read before the base call and put back after it. One button's colour serves for three, as
    // stripButton gives them the same.
    const auto remembered = duplicate ? duplicate->backgroundColor() : std::nullopt;
    UITableViewCell::setSelected(selected, animated);
    for (const auto& button : {duplicateButton, renameButton, shareButton})
        if (auto b = button.lock()) b->setBackgroundColor(remembered);
    if (auto label = presetNameLabel.lock()) label->setTextColor(selected ? kSelectedText : kText);
    setBackgroundColor(selected ? kSelectedBackground : kClear);
    auto width = cellButtonWidthConstraint.lock();
    auto strip = cellButtons.lock();
    if (width && strip) {
        width->setConstant(selected ? cellButtonWidth : 0);
        strip->setHidden(!selected);
        setNeedsLayout();
    }
}

// The base call comes first because it settles the content view's bounds. In a selected row 320
// wide and 44 high the strip starts at 320 - 172 - 4 = 144, 6 down, and the label is 128 wide,
// ending at 140. Unselected, the label gets 300.
void PresetCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect c = contentView()->bounds();
    auto width = cellButtonWidthConstraint.lock();
    const CGFloat stripWidth = width ? width->constant() : 0;
    if (auto strip = cellButtons.lock()) strip->setFrame(CGRect(c.maxX() - stripWidth - 4, (c.height() - 32) / 2, stripWidth, 32));
    if (auto label = presetNameLabel.lock()) label->setFrame(CGRect(12, 0, std::max<CGFloat>(0, c.width() - stripWidth - 20), c.height()));
    tintReorderGrip(*this);
}

void PresetCell::editPressed() {
    if (auto d = delegate.lock()) d->performCellSegue("SegueToEdit");
}

void PresetCell::duplicatePressed() {
    if (auto d = delegate.lock()) d->duplicatePresetToUserBank();
}

void PresetCell::sharePressed() {
    shareCurrentPreset();
}

void PresetCell::favoritePressed() {
    toggleCurrentFavorite();
}

// Without a delegate, a conductor or a current preset the tap does nothing. The completion
// captures nothing, so it doesn't need the cell to be alive when the sheet closes.
void PresetCell::shareCurrentPreset() {
    auto d = delegate.lock();
    auto conductor = d ? d->cellConductor() : nullptr;
    if (!conductor || !conductor->currentPreset) return;
    const auto file = DiskManager().temporaryPresetFile(*conductor->currentPreset);
    if (!file) return presetsDiagnostic("Share failed");
    d->presentShareSheet(*file, [](const std::filesystem::path& url) { removeTemporaryShareFile(url); });
}

void PresetCell::toggleCurrentFavorite() {
    auto d = delegate.lock();
    auto conductor = d ? d->cellConductor() : nullptr;
    if (!conductor || !conductor->currentPreset) return;
    d->cellPresetsList()->toggleFavorite(*conductor->currentPreset);
    // Reloading drops the table's selection, so the current row is selected again only after it.
    if (auto table = d->cellPresetsTableView()) table->reloadData();
    d->selectCurrentPresetRow();
}
