/*
 * Gathers a name, a bank, a category and the copy choice, and hands all of them to the delegate in
 * one call on Save. The two tables share one data source and delegate, which tells them apart by
 * address. Text edits and the copy toggle meet in three flags that decide the copy icon and
 * whether a new copy is requested. Two image views take turns on screen: each choice shows the
 * rolling fox, and a delayed main-queue block brings back the walking one. The data members must
 * be set before the view loads and appears, since the field, the rows and the selection are filled
 * from them.
 */
#include "app/PopUpControllers/PresetSavePopOver.hpp"

#include "app/PopUpControllers/PopOverButtons.hpp"

#include "app/Extensions/FoxAnimation.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UITapGestureRecognizer.hpp"

namespace {

bool isPad() {
    return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
}

// When the named font cannot be found, the system font of the same size takes its place.
UIFont lcdFont(CGFloat size) {
    return UIFont::named("lcd-hd44780u-a02", size).value_or(UIFont::systemFont(size));
}

// Builds a new view on each call, because a view can have only one parent and each cell needs its
// own.
std::shared_ptr<UIView> selectedBackground(CGFloat alpha) {
    auto view = UIView::create(CGRect());
    view->setBackgroundColor(UIColor(0.3576, 0.5020, 0.5808, alpha));
    return view;
}

} // namespace

// The position in this list is the category number handed to the delegate, so 3 means "Deep /
// Bass". Reordering or inserting entries would change the meaning of numbers already stored.
const std::vector<std::string>& PresetSavePopOver::presetCategoryNames() {
    static const std::vector<std::string> names{"Unidentified", "Arp / Seq",     "Chip / Pluck", "Deep / Bass",
                                                "Keys / Bell",  "Lead / Guitar", "Orch / Brass", "Perc / Drum"};
    return names;
}

// Works only while a shared_ptr owns the pop-over, so it must not be called from a constructor.
std::weak_ptr<PresetSavePopOver> PresetSavePopOver::weakSelf() {
    return std::static_pointer_cast<PresetSavePopOver>(shared_from_this());
}

void PresetSavePopOver::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<PresetSavePopOver>(shared_from_this());
    auto category = categoryTableView.lock();
    auto banks = banksTableView.lock();
    // Only the category table dequeues cells, so only it needs the class registered; bank cells
    // are created directly.
    if (category) category->registerClass<UITableViewCell>(cellReuseIdentifier);
    borderPopOverPanel(popupView, 12);
    if (auto walk = walkImage.lock()) walk->setImage(foxAnimation("foxRun_", 8, 0.9));
    if (auto run = runImage.lock()) {
        run->setImage(foxAnimation("foxRoll_", 8, 0.4));
        run->setHidden(true);
    }
    const UIColor separator(80 / 255.0, 80 / 255.0, 82 / 255.0, 1);
    if (banks) {
        banks->layer().setCornerRadius(6);
        banks->layer().setBorderWidth(1);
        banks->setBackgroundColor(UIColor(0, 0, 0, 0));
        banks->setSeparatorColor(separator);
        banks->setDataSource(self);
        banks->setDelegate(self);
    }
    if (category) {
        category->layer().setCornerRadius(6);
        category->layer().setBorderWidth(1);
        category->layer().setBorderColor(UIColor::black());
        category->setSeparatorColor(separator);
        category->setDataSource(self);
        category->setDelegate(self);
    }
    if (auto field = nameTextField.lock()) {
        field->setText(presetName.value_or(""));
        field->setDelegate(self);
        field->setReturnKeyType(UIReturnKeyType::done);
        field->setClipsToBounds(true);
        field->layer().setCornerRadius(8);
        field->layer().setBorderColor(UIColor::black());
        field->layer().setBorderWidth(1);
        field->setFont(lcdFont(14));
        field->setAutocapitalizationType(UITextAutocapitalizationType::none);
        field->setAutocorrectionType(UITextAutocorrectionType::no);
        field->setSpellCheckingType(UITextSpellCheckingType::no);
    }
    categoryNames = presetCategoryNames();
    if (!isPad())
        if (auto top = topConstraint.lock()) top->setConstant(0);
    configureButtons();
    auto tap = UIGestureRecognizer::create<UITapGestureRecognizer>();
    // The state check makes one tap count once, when it ends. Touches inside the panel are kept
    // out earlier, by gestureRecognizerShouldReceive.
    tap->addTarget([weak = weakSelf()](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizer::State::ended) return;
        if (auto s = weak.lock()) s->handleTap();
    });
    tap->setDelegate(self);
    view()->addGestureRecognizer(tap);
}

void PresetSavePopOver::configureButtons() {
    connectCancelAndSave(*this, cancelButton, saveButton, &PresetSavePopOver::save);
    if (auto toggle = newCopyButton.lock())
        toggle->setCallback([weak = weakSelf()](double value) {
            // The choice is applied on a later turn of the main queue, after the toggle's callback
            // has returned. A value above 0 means that a copy is wanted.
            DispatchQueue::main()->async([weak, value] {
                if (auto s = weak.lock()) s->setMakeNewCopy(value > 0);
            });
        });
}

void PresetSavePopOver::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (auto category = categoryTableView.lock()) category->reloadData();
    const int categoryRow = selectedPresetCategory;
    // Stays -1 when no bank bears the selected name, and the range check below then selects
    // nothing. With the banks "A", "B", "B" and the name "B" the result is 1, the first match.
    int bankRow = -1;
    for (std::size_t i = 0; i < pickerBankNames.size(); ++i)
        if (pickerBankNames[i] == bankSelectedName) {
            bankRow = static_cast<int>(i);
            break;
        }
    // The selection waits for a later turn of the main queue so that it follows the reload above.
    // Both rows are captured by value now, and each is checked against its table's row count when
    // the block runs.
    DispatchQueue::main()->async([weak = weakSelf(), categoryRow, bankRow] {
        auto s = weak.lock();
        if (!s) return;
        auto select = [](const std::shared_ptr<UITableView>& table, int row) {
            if (table && row >= 0 && row < table->numberOfRows())
                table->selectRow(IndexPath::forRow(row), false, UITableView::ScrollPosition::middle);
        };
        select(s->categoryTableView.lock(), categoryRow);
        select(s->banksTableView.lock(), bankRow);
    });
}

int PresetSavePopOver::numberOfRowsInSection(UITableView& tableView, int) {
    // A table that is not the banks table counts as the category table, here and in the other
    // table methods.
    if (banksTableView.lock().get() == &tableView) return static_cast<int>(pickerBankNames.size());
    return static_cast<int>(categoryNames.size());
}

CGFloat PresetSavePopOver::heightForRowAt(UITableView&, const IndexPath&) {
    return isPad() ? 36 : 28;
}

std::shared_ptr<UITableViewCell> PresetSavePopOver::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    const bool isBanks = banksTableView.lock().get() == &tableView;
    // A category cell may be a reused one, so everything that sets its look is written again
    // below; a property set for some rows only would show up on others.
    auto cell = isBanks ? UITableViewCell::create(UITableViewCell::CellStyle::defaultStyle, "")
                        : tableView.dequeueReusableCell(cellReuseIdentifier);
    if (!cell) cell = UITableViewCell::create(UITableViewCell::CellStyle::defaultStyle, cellReuseIdentifier);
    const auto& names = isBanks ? pickerBankNames : categoryNames;
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->textLabel()->setText(row < names.size() ? names[row] : std::string());
    cell->textLabel()->setFont(lcdFont(12));
    // White on the selection's blue-grey keeps the chosen category readable.
    cell->textLabel()->setTextColor(isBanks ? UIColor::white(221 / 255.0) : UIColor::whiteColor());
    cell->setBackgroundColor(isBanks ? UIColor::white(17 / 255.0) : UIColor::white(24 / 255.0));
    cell->setSelectedBackgroundView(selectedBackground(isBanks ? 0.7459 : 0.7543));
    // A clear content view lets the cell's own background and its selection colour show through.
    cell->contentView()->setBackgroundColor(UIColor(0, 0, 0, 0));
    return cell;
}

// Stores the choice at once, so Save can read it without asking the tables. The fox then rolls for
// half a second before it walks again.
void PresetSavePopOver::didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (banksTableView.lock().get() == &tableView) {
        if (row < pickerBankNames.size()) bankSelectedName = pickerBankNames[row];
        rollFox("foxRoll_");
    } else {
        rollFox("foxRoll_");
        selectedPresetCategory = indexPath.row;
    }
    DispatchQueue::main()->asyncAfter(0.5, [weak = weakSelf()] {
        if (auto s = weak.lock()) s->walkFox();
    });
}

bool PresetSavePopOver::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// Runs before the edit is applied, so it works out the text that would result. Say presetName is
// "Bass": typing "s" gives "Basss", which raises the warning flag and, the first time, ticks the
// copy box. Deleting that letter gives "Bass" again and clears the warning, but leaves the copy
// choice as it is.
bool PresetSavePopOver::shouldChangeCharactersIn(UITextField& textField, NSRange range, const std::string& replacement) {
    const auto updated = platform::replacingCharacters(textField.text(), range, replacement);
    // Without a resulting text there is nothing to compare, and the edit is refused.
    if (!updated) return false;
    if (presetName && *updated == *presetName) {
        if (shouldShowWarning) {
            shouldShowWarning = false;
            updateCopyIcon();
        }
        return true;
    }
    // The name already differed before this keystroke, so flags and icon are up to date.
    if (shouldShowWarning) return true;
    shouldShowWarning = true;
    if (checkedNewCopyBox) {
        updateCopyIcon();
        return true;
    }
    // Set once and not cleared in this class: the box is ticked for the user on the first change
    // only. Someone who unticks it and goes on typing keeps that choice and sees the warning icon
    // instead.
    checkedNewCopyBox = true;
    if (auto toggle = newCopyButton.lock()) {
        toggle->setValue(1.0);
        toggle->setSelected(true);
    }
    // Called directly so that the copy flag and the icon are right even when the toggle outlet is
    // empty.
    setMakeNewCopy(true);
    return true;
}

// The flag has to change before updateCopyIcon, which reads it to pick the image.
void PresetSavePopOver::setMakeNewCopy(bool makeNewCopy) {
    shouldMakeNewCopy = makeNewCopy;
    updateCopyIcon();
    rollFox("foxRoll_");
    DispatchQueue::main()->asyncAfter(0.6, [weak = weakSelf()] {
        if (auto s = weak.lock()) s->walkFox();
    });
}

void PresetSavePopOver::updateCopyIcon() {
    auto icon = copyIcon.lock();
    if (!icon) return;
    icon->setAlpha(0.5);
    // The copy choice outranks the warning. The triangle therefore appears only when the name has
    // changed and no new copy is asked for; with neither flag set the plain copy image returns.
    if (shouldMakeNewCopy) {
        icon->setImage(UIImage::named("checkmark.circle"));
        icon->setAlpha(0.5);
    } else if (shouldShowWarning) {
        icon->setImage(UIImage::named("exclamationmark.triangle.fill"));
        icon->setAlpha(0.8);
    } else {
        icon->setImage(UIImage::named("vl_copy"));
        icon->setAlpha(0.5);
    }
}

void PresetSavePopOver::rollFox(const std::string& prefix) {
    if (auto run = runImage.lock()) {
        // The second argument must suit the prefix: 12 goes with "foxWalk_" and 8 with the others.
        // The calls in this class pass "foxRoll_" and so get 8.
        run->setImage(foxAnimation(prefix, prefix == "foxWalk_" ? 12 : 8, 0.4));
        run->setHidden(false);
    }
    if (auto walk = walkImage.lock()) walk->setHidden(true);
}

void PresetSavePopOver::walkFox() {
    if (auto walk = walkImage.lock()) walk->setHidden(false);
    if (auto run = runImage.lock()) run->setHidden(true);
}

// The delegate hears of the save at once, while the dismissal waits half a second so that the
// rolling fox can be seen. With no delegate left, the pop-over still closes.
void PresetSavePopOver::save() {
    rollFox("foxRoll_");
    if (auto d = delegate.lock()) {
        auto field = nameTextField.lock();
        const std::string name = field && !field->text().empty() ? field->text() : "Unnamed";
        d->didFinishEditing(name, isEditingPreset, bankSelectedName, selectedPresetCategory, shouldMakeNewCopy);
    }
    // The delayed dismissal holds the pop-over until it runs.
    auto keep = std::static_pointer_cast<PresetSavePopOver>(shared_from_this());
    DispatchQueue::main()->asyncAfter(0.5, [keep] { keep->dismiss(true); });
}

void PresetSavePopOver::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIViewController::touchesBegan(touches, event);
    view()->endEditing(true);
}

// Rejecting touches inside the panel leaves them to the tables, field and buttons. The frame is in
// the coordinates of the panel's superview and the touch in those of this view, so the test relies
// on the panel sitting directly in this view. Without a panel every touch is accepted.
bool PresetSavePopOver::gestureRecognizerShouldReceive(UIGestureRecognizer&, const UITouch& touch) {
    auto panel = popupView.lock();
    return !panel || !panel->frame().contains(touch.location(view().get()));
}

// Closes without calling the delegate, so the choices made so far are dropped, just as with
// Cancel.
void PresetSavePopOver::handleTap() {
    dismiss(true);
}
