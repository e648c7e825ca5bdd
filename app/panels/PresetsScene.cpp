/*
 * Builds the view trees of the presets panel, the category browser and the pop-overs in code, and
 * registers them as scenes of one storyboard. Each build function receives its controller, creates
 * the root view, adds subviews at fixed frames and stores them in the controller's outlets. For
 * the presets panel those frames are a starting point: PresetsPanelView refers to the same views
 * and sets their frames again at each layout, choosing a normal or a low arrangement by height.
 * registerPresetsPanelStoryboard joins names, build functions and segues, and has to run before a
 * scene is looked up by name.
 */
#include "app/Extensions/PlaceFromArchive.hpp"
#include "app/PopUpControllers/BankEditorPopOver.hpp"
#include "app/PopUpControllers/PresetEditPopOver.hpp"
#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/PopUpControllers/PresetUpgradeController.hpp"
#include "app/PopUpControllers/SearchViewController.hpp"
#include "app/controls/PickerCell.hpp"
#include "app/panels/CategoryController.hpp"
#include "app/panels/PresetCell.hpp"
#include "app/panels/PresetCollectionCell.hpp"
#include "app/panels/PresetsController.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIStoryboard.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The presets panel is laid out for the pad's 1024 by 440 points of the root screen's
// panel area; its content keeps the margins of the two margin constraints.
constexpr CGSize kPanelSize{1024, 440};
// Below this height the panel stands in a low space; a phone's normal keyboard height leaves 180.
constexpr CGFloat kLowHeight = 150;
const UIColor kBackground(0.11, 0.12, 0.13, 1);
const UIColor kTableBackground(0.16, 0.18, 0.2, 1);
const UIColor kPanelColour(0.13, 0.13, 0.14, 1);
const UIColor kText(0.85, 0.85, 0.85, 1);

// Creates a view and hands it to its parent. The parent's hold is what keeps it alive once the
// build function returns, because the screen's view outlets are weak; a view stored there without
// being added would vanish.
template <class T>
std::shared_ptr<T> add(const std::shared_ptr<UIView>& parent, CGRect frame) {
    auto view = UIView::create<T>(frame);
    parent->addSubview(view);
    return view;
}

std::shared_ptr<UILabel> label(const std::shared_ptr<UIView>& parent, CGRect frame, const std::string& text, CGFloat size) {
    auto view = add<UILabel>(parent, frame);
    view->setText(text);
    view->setTextColor(kText);
    view->setFont(UIFont::systemFont(size));
    view->setTextAlignment(NSTextAlignment::center);
    return view;
}

// An empty name leaves the view without an image, as for the walking and running foxes, whose
// pictures are not set here.
std::shared_ptr<UIImageView> image(const std::shared_ptr<UIView>& parent, CGRect frame, const std::string& name = {}) {
    auto view = add<UIImageView>(parent, frame);
    view->setContentMode(UIViewContentMode::scaleAspectFit);
    if (!name.empty()) view->setImage(UIImage::named(name));
    return view;
}

// A margin constraint of the screen: held by the view it sits on, read by the panel's layout.
std::shared_ptr<NSLayoutConstraint> margin(const std::shared_ptr<UIView>& holder) {
    // 4 is the neutral value: PresetsPanelView subtracts it again, so an untouched margin insets
    // nothing.
    auto constraint = holder->widthAnchor().constraint(4);
    constraint->setActive(true);
    return constraint;
}

// The presets panel's root view: its content spans the width less the two margins, and its
// columns and toolbar share out the content's size: the banks and description columns keep
// their widths on a pad and the description column narrows on a phone so that a selected
// row keeps room for its name beside its buttons, and the toolbar stays along the bottom edge.
class PresetsPanelView : public UIView {
public:
    // Weak, since the view tree holds these views; setFrameOf skips one that is gone. They are
    // filled in by buildPresets, and a layout before content is set does nothing.
    std::weak_ptr<UIView> content;
    std::weak_ptr<NSLayoutConstraint> left, right;
    std::weak_ptr<UIView> background, banks, presets, side, sideTitle, description, done, cancel;
    // The order of the toolbar is its order on screen, left to right in the normal layout and row
    // by row in the low one. The foxes share one frame, so their order does not matter to the
    // layout.
    std::vector<std::weak_ptr<UIView>> foxes, toolbar;

    void layoutSubviews() override {
        auto c = content.lock();
        if (!c) return;
        // A missing constraint counts as the neutral 4. With margins 54 and 4 on a width of 1024,
        // the content starts at x 50 and is 974 wide; margins wider than the panel give width 0,
        // not a negative one.
        const CGFloat l = left.lock() ? left.lock()->constant() : 4;
        const CGFloat r = right.lock() ? right.lock()->constant() : 4;
        c->setFrame(CGRect(l - 4, 0, std::max<CGFloat>(0, bounds().width() - (l - 4) - (r - 4)), bounds().height()));
        // Read after setFrame, so the columns share out the new size and not the one from the last
        // layout.
        layoutContent(c->bounds().size);
    }

private:
    static void setFrameOf(const std::weak_ptr<UIView>& view, CGRect frame) {
        if (auto v = view.lock()) v->setFrame(frame);
    }

    // In a low space (a phone's middle keyboard height leaves 106 points) the toolbar stands
    // in two columns at the right end beside the columns, which then span the whole height;
    // the description keeps room for its editing buttons and the fox gives way.
    void layoutLowContent(CGSize size) {
        constexpr CGFloat kButtonWidth = 62, kSideWidth = 112;
        // The columns keep 8 points above and below: a height of 106 leaves 90.
        const CGFloat w = size.width, columnHeight = std::max<CGFloat>(0, size.height - 16);
        // Positions are worked out from the right end and the presets table takes what is left. At
        // a width of 667 the toolbar starts at 529, the description column at 409, the banks' 173
        // is raised to 180, and the presets get 205 points from x 196.
        const CGFloat toolbarX = w - 8 - (2 * kButtonWidth + 6);
        const CGFloat banksWidth = std::clamp<CGFloat>(std::round(w * 0.26), 180, 210);
        const CGFloat sideX = toolbarX - 8 - kSideWidth;
        setFrameOf(background, CGRect(0, 0, w, size.height));
        setFrameOf(banks, CGRect(8, 8, banksWidth, columnHeight));
        setFrameOf(presets, CGRect(16 + banksWidth, 8, std::max<CGFloat>(0, sideX - 8 - (16 + banksWidth)), columnHeight));
        setFrameOf(side, CGRect(sideX, 8, kSideWidth, columnHeight));
        // These positions are inside the side view. With a column of 90 the buttons start at 64
        // and the description runs from 18 to 60, 4 points above them; each button is 51 wide with
        // 10 between.
        const CGFloat buttonHeight = 26, buttonsY = columnHeight - buttonHeight, half = (kSideWidth - 10) / 2;
        setFrameOf(sideTitle, CGRect(0, 0, kSideWidth, 16));
        setFrameOf(description, CGRect(0, 18, kSideWidth, std::max<CGFloat>(0, buttonsY - 22)));
        setFrameOf(done, CGRect(0, buttonsY, half, buttonHeight));
        setFrameOf(cancel, CGRect(kSideWidth - half, buttonsY, half, buttonHeight));
        // The foxes shrink to size zero instead of being hidden, so their hidden state stays free
        // for other uses and the normal layout brings them back by setting a frame.
        for (const auto& f : foxes) setFrameOf(f, CGRect(kSideWidth / 2, buttonsY, 0, 0));
        // Rounds up, so an odd button gets a row of its own. Six buttons make three rows; with a
        // column of 90 each is floor((90 - 8) / 3) = 27 high, at y 8, 39 and 70, ending at 97
        // within the column's 98.
        const std::size_t rows = (toolbar.size() + 1) / 2;
        const CGFloat rowHeight = std::floor((columnHeight - 4 * static_cast<CGFloat>(rows - 1)) / static_cast<CGFloat>(rows));
        for (std::size_t i = 0; i < toolbar.size(); ++i)
            setFrameOf(toolbar[i], CGRect(toolbarX + static_cast<CGFloat>(i % 2) * (kButtonWidth + 6),
                                          8 + static_cast<CGFloat>(i / 2) * (rowHeight + 4), kButtonWidth, rowHeight));
    }

    void layoutContent(CGSize size) {
        // Height alone decides, and exactly 150 still takes the normal arrangement.
        if (size.height < kLowHeight) {
            layoutLowContent(size);
            return;
        }
        // The 68 points are 8 above the columns and 60 below their end: 12 of gap, the toolbar's
        // 36 and 12 under it. At a height of 440 the columns end at 380 and the toolbar starts at
        // 392.
        const CGFloat w = size.width, columnHeight = std::max<CGFloat>(0, size.height - 68);
        // A selected bank row in editing mode holds its delete control, grip and two buttons
        // beside its name; a selected preset row its 172-point strip.
        const CGFloat banksWidth = std::clamp<CGFloat>(std::round(w * 0.246), 240, 250);
        // The description column gives up width first, to keep 500 points for the presets. At 1024
        // the banks get 250, this column 242 and the presets 500. At 667 it would be negative and
        // is held at 150, so the presets get 667 - 32 - 240 - 150 = 245.
        const CGFloat sideWidth = std::clamp<CGFloat>(w - 32 - banksWidth - 500, 150, 242);
        const CGFloat presetsWidth = std::max<CGFloat>(0, w - 32 - banksWidth - sideWidth);
        setFrameOf(background, CGRect(0, 0, w, size.height));
        setFrameOf(banks, CGRect(8, 8, banksWidth, columnHeight));
        setFrameOf(presets, CGRect(16 + banksWidth, 8, presetsWidth, columnHeight));
        setFrameOf(side, CGRect(w - 8 - sideWidth, 8, sideWidth, columnHeight));

        // The description above its two editing buttons, the fox below them.
        const CGFloat descriptionHeight = std::max<CGFloat>(60, columnHeight - 182);
        // The description takes the column height less 182, but at least 60. A column of 372 gives
        // 190, so the buttons start at 218 and are 116 wide in a side column of 242.
        const CGFloat buttonsY = 22 + descriptionHeight + 6, half = (sideWidth - 10) / 2;
        setFrameOf(sideTitle, CGRect(0, 0, sideWidth, 20));
        setFrameOf(description, CGRect(0, 22, sideWidth, descriptionHeight));
        setFrameOf(done, CGRect(0, buttonsY, half, 30));
        setFrameOf(cancel, CGRect(sideWidth - half, buttonsY, half, 30));
        const CGFloat foxY = buttonsY + 52;
        // The fox gets what is left under the buttons, from 0 to 80 points. A column of 372 leaves
        // 102, so it is 80; a column of 112 has the fox start at 140, past its end, so the size is
        // 0.
        const CGFloat fox = std::clamp<CGFloat>(columnHeight - foxY, 0, 80);
        for (const auto& f : foxes) setFrameOf(f, CGRect((sideWidth - fox) / 2, foxY, fox, fox));

        const CGFloat count = static_cast<CGFloat>(toolbar.size());
        // Takes the gaps of 8 and the side margins off before dividing. Six buttons at 667 get
        // floor(611 / 6) = 101 points; at 1024 there would be 161, so the limit of 118 applies and
        // the row ends short of the right edge.
        const CGFloat buttonWidth = std::min<CGFloat>(118, std::floor((w - 16 - 8 * (count - 1)) / count));
        for (std::size_t i = 0; i < toolbar.size(); ++i)
            setFrameOf(toolbar[i], CGRect(8 + static_cast<CGFloat>(i) * (buttonWidth + 8), size.height - 48, buttonWidth, 36));
    }
};

// Returns a factory, so each call builds a new cell with its own label. The label is made first
// with an empty frame because the cell is given it on creation; its real frame, 4 points inside
// the 120 by 42 cell, comes after. The flexible width and height let it follow a cell of another
// size.
UICollectionView::CellFactory pickerCells() {
    return [] {
        auto text = UIView::create<UILabel>(CGRect());
        text->setTextAlignment(NSTextAlignment::center);
        text->setFont(UIFont::systemFont(13));
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        auto cell = UIView::fromArchive<PresetPickerCell>(NSCoder{{"frame", CGRect(0, 0, 120, 42)}}, text);
        text->setFrame(CGRect(4, 4, 112, 34));
        cell->contentView()->addSubview(text);
        return std::static_pointer_cast<UICollectionViewCell>(cell);
    };
}

// The frames here are those the normal layout gives for 1024 by 440, so a change to one set
// belongs in the other too. Each view goes to two places: the screen's outlet, for behaviour, and
// the root's reference, for layout. A view missing from the root's references would keep its
// starting frame.
void buildPresets(PresetsController& screen) {
    auto root = UIView::create<PresetsPanelView>(CGRect(0, 0, kPanelSize.width, kPanelSize.height));
    root->setBackgroundColor(kBackground);
    screen.setView(root);
    auto content = add<UIView>(root, root->bounds());
    content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->content = content;
    // The two constraints sit on different views, root and content, and are told apart by the
    // outlets they are stored in: either could be read as left or right by its constant alone.
    auto left = margin(root), right = margin(content);
    root->left = left;
    root->right = right;
    screen.mainLeftConstraint = left;
    screen.mainRightConstraint = right;

    // Added before the tables and buttons, so it lies behind them.
    auto backdrop = image(content, content->bounds());
    screen.backgroundImage = backdrop;
    root->background = backdrop;
    auto banks = add<UITableView>(content, CGRect(8, 8, 250, 372));
    banks->setBackgroundColor(kTableBackground);
    // The name is the reuse identifier: code that dequeues bank cells from this table has to use
    // the same string. The presets table below follows the same rule.
    banks->registerClass<PresetCollectionCell>("PresetCollectionCell");
    screen.banksTableView = banks;
    root->banks = banks;
    auto presets = add<UITableView>(content, CGRect(266, 8, 500, 372));
    presets->setBackgroundColor(kTableBackground);
    presets->registerClass<PresetCell>("PresetCell");
    screen.presetsTableView = presets;
    root->presets = presets;

    // The title, description, buttons and foxes are children of this view, so their frames count
    // from its corner and move along with it.
    auto side = add<UIView>(content, CGRect(774, 8, 242, 372));
    root->side = side;
    root->sideTitle = label(side, CGRect(0, 0, 242, 20), "DESCRIPTION", 11);
    auto description = add<UITextView>(side, CGRect(0, 22, 242, 190));
    description->setBackgroundColor(UIColor(0.07, 0.08, 0.09, 1));
    description->setTextColor(kText);
    description->setFont(UIFont::systemFont(12));
    screen.presetDescriptionField = description;
    root->description = description;
    auto done = place<PresetUIButton>(side, CGRect(0, 218, 116, 30), "DONE");
    auto cancel = place<PresetUIButton>(side, CGRect(126, 218, 116, 30), "CANCEL");
    // Both start hidden, as no description is being edited when the panel is built.
    done->setHidden(true);
    cancel->setHidden(true);
    screen.doneEditingButton = done;
    screen.cancelEditingButton = cancel;
    root->done = done;
    root->cancel = cancel;
    // The three foxes lie on top of each other at one frame, and just the standing one starts with
    // a picture, so it is what shows at first.
    auto stop = image(side, CGRect(81, 270, 80, 80), "foxStop_0");
    auto walk = image(side, CGRect(81, 270, 80, 80));
    auto run = image(side, CGRect(81, 270, 80, 80));
    screen.stopImage = stop;
    screen.walkImage = walk;
    screen.runImage = run;
    root->foxes = {stop, walk, run};

    // The toolbar along the bottom.
    const CGFloat y = 392, w = 118, h = 36;
    // Button n starts at 8 + n * 126, which puts the sixth at x 638 and its end at 756.
    auto importButton = place<SynthUIButton>(content, CGRect(8, y, w, h), "Import");
    auto newPreset = place<PresetUIButton>(content, CGRect(8 + (w + 8), y, w, h), "New Preset");
    auto newBank = place<PresetUIButton>(content, CGRect(8 + 2 * (w + 8), y, w, h), "New Bank");
    auto reorder = place<SynthUIButton>(content, CGRect(8 + 3 * (w + 8), y, w, h), "Reorder");
    auto categories = place<PresetUIButton>(content, CGRect(8 + 4 * (w + 8), y, w, h), "Categories");
    auto search = place<PresetUIButton>(content, CGRect(8 + 5 * (w + 8), y, w, h), "Search");
    screen.importButton = importButton;
    screen.newPresetButton = newPreset;
    screen.newBankButton = newBank;
    screen.reorderButton = reorder;
    screen.categoryButton = categories;
    screen.searchButton = search;
    // A new toolbar button has to be added here as well as to the content; both layouts take their
    // number of buttons from this list.
    root->toolbar = {importButton, newPreset, newBank, reorder, categories, search};
}

// Laid over the same 1024 by 440 area, with a dark see-through root that leaves 8 points around
// the container. Flexible width and height keep that border when the root is resized.
void buildCategories(CategoryController& browser) {
    auto root = UIView::create(CGRect(0, 0, kPanelSize.width, kPanelSize.height));
    root->setBackgroundColor(UIColor(0, 0, 0, 0.6));
    browser.setView(root);
    auto container = add<UIView>(root, CGRect(8, 8, 1008, 424));
    container->setBackgroundColor(kPanelColour);
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    browser.containerView = container;
    auto header = add<UIView>(container, CGRect(8, 8, 992, 36));
    header->setBackgroundColor(UIColor(0.2, 0.22, 0.25, 1));
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    browser.headerView = header;
    label(header, CGRect(8, 0, 300, 36), "PRESET CATEGORIES", 14)->setTextAlignment(NSTextAlignment::left);
    auto done = place<PresetUIButton>(header, CGRect(900, 3, 88, 30), "DONE");
    // A flexible left margin keeps the button 4 points from the header's right end when the header
    // widens.
    done->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // shared_from_this needs the browser to be owned by a shared_ptr already when this runs. The
    // callback holds it weakly because the browser owns the view that holds the button; a strong
    // capture would close a circle and neither would be freed.
    std::weak_ptr<CategoryController> weak = std::static_pointer_cast<CategoryController>(browser.shared_from_this());
    done->setCallback([weak](double) {
        if (auto b = weak.lock()) b->donePressed();
    });
    auto table = add<UITableView>(container, CGRect(8, 52, 200, 364));
    // The identifier is read from the browser, so registering and dequeuing share one value.
    table->registerClass<UITableViewCell>(browser.cellReuseIdentifier);
    browser.categoryTableView = table;
    auto grid = add<UICollectionView>(container, CGRect(216, 52, 784, 364));
    grid->setBackgroundColor(kTableBackground);
    grid->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid->registerCell("collectionViewCell", pickerCells());
    browser.collectionView = grid;
}

// The shared frame of the pop-overs: a root view of the pop-over's size holding the panel.
std::shared_ptr<UIView> popOverPanel(UIViewController& controller, CGSize size, std::weak_ptr<UIView>& outlet) {
    // The preferred size equals the root's, so the pop-over is shown without scaling its fixed
    // frames. The root is clear and the panel brings the colour; the outlet gets the panel, not
    // the root, and callers add their rows to the returned panel.
    auto root = UIView::create(CGRect(0, 0, size.width, size.height));
    root->setBackgroundColor(UIColor(0, 0, 0, 0));
    controller.setView(root);
    controller.setPreferredContentSize(size);
    auto panel = add<UIView>(root, CGRect(0, 0, size.width, size.height));
    panel->setBackgroundColor(kPanelColour);
    outlet = panel;
    return panel;
}

std::shared_ptr<UITextField> nameField(const std::shared_ptr<UIView>& parent, CGRect frame) {
    auto field = add<UITextField>(parent, frame);
    field->setBackgroundColor(UIColor(0.05, 0.06, 0.06, 1));
    field->setTextColor(UIColor(0.55, 0.95, 0.75, 1));
    return field;
}

void buildSave(PresetSavePopOver& pop) {
    // A phone's window is shorter than the pop-over's 360 points: there its rows close up and
    // the two lists are shorter (they scroll), so that the pop-over stands below its button
    // with every row, field and button inside the framed area.
    const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    struct Rows {
        CGFloat title, field, fieldHeight, headings, lists, listHeight, bottom, height;
    };
    // Values are matched to the fields by position, so a new field needs a value at the same place
    // in both sets. On a phone the lists run from 84 to 244, the bottom row from 252 to 302, in a
    // height of 310; otherwise from 102 to 292 and from 300 to 350, in 360.
    const Rows rows = phone ? Rows{6, 30, 30, 66, 84, 160, 252, 310} : Rows{10, 40, 34, 82, 102, 190, 300, 360};
    auto panel = popOverPanel(pop, {520, rows.height}, pop.popupView);
    label(panel, CGRect(0, rows.title, 520, 22), "SAVE PRESET", 15);
    pop.nameTextField = nameField(panel, CGRect(20, rows.field, 380, rows.fieldHeight));
    // Centres the 30-point icon and switch on the name field: a field of 34 at y 40 puts them at
    // 42, one of 30 at y 30 leaves them at 30.
    const CGFloat switchY = rows.field + (rows.fieldHeight - 30) / 2;
    pop.copyIcon = image(panel, CGRect(410, switchY, 30, 30), "vl_copy");
    pop.newCopyButton = place<ToggleSwitchOrbel>(panel, CGRect(450, switchY, 50, 30), "COPY");
    label(panel, CGRect(20, rows.headings, 230, 18), "CATEGORY", 11);
    label(panel, CGRect(270, rows.headings, 230, 18), "BANK", 11);
    pop.categoryTableView = add<UITableView>(panel, CGRect(20, rows.lists, 230, rows.listHeight));
    pop.banksTableView = add<UITableView>(panel, CGRect(270, rows.lists, 230, rows.listHeight));
    // Both images share a frame and start without a picture, so nothing shows in this corner until
    // one is set.
    pop.walkImage = image(panel, CGRect(20, rows.bottom, 60, 50));
    pop.runImage = image(panel, CGRect(20, rows.bottom, 60, 50));
    pop.cancelButton = place<PresetUIButton>(panel, CGRect(280, rows.bottom + 8, 100, 36), "CANCEL");
    pop.saveButton = place<PresetUIButton>(panel, CGRect(400, rows.bottom + 8, 100, 36), "SAVE");
}

// The buttons end at x 400 and y 200, which leaves the same 20 points to the right and below in
// the 420 by 220 panel.
void buildEdit(PresetEditPopOver& pop) {
    auto panel = popOverPanel(pop, {420, 220}, pop.popupView);
    label(panel, CGRect(0, 14, 420, 22), "RENAME PRESET", 15);
    pop.nameTextField = nameField(panel, CGRect(20, 50, 380, 36));
    pop.bankPicker = add<UIPickerView>(panel, CGRect(20, 96, 380, 50));
    pop.cancelButton = place<PresetUIButton>(panel, CGRect(180, 164, 100, 36), "CANCEL");
    pop.saveButton = place<PresetUIButton>(panel, CGRect(300, 164, 100, 36), "SAVE");
}

// The delete button ends at y 156 and the other two start at 260, so 104 points keep it apart from
// them.
void buildBankEditor(BankEditorPopOver& pop) {
    auto panel = popOverPanel(pop, {300, 320}, pop.popupView);
    label(panel, CGRect(0, 16, 300, 22), "EDIT BANK", 15);
    pop.nameTextField = nameField(panel, CGRect(20, 60, 260, 36));
    pop.deleteButton = place<PresetUIButton>(panel, CGRect(20, 120, 260, 36), "DELETE BANK");
    pop.cancelButton = place<PresetUIButton>(panel, CGRect(20, 260, 120, 40), "CANCEL");
    pop.saveButton = place<PresetUIButton>(panel, CGRect(160, 260, 120, 40), "SAVE");
}

void buildSearch(SearchViewController& pop) {
    auto panel = popOverPanel(pop, {700, 420}, pop.popUpView);
    // Added as an empty strip; no search field is placed in it here. The grid starts 10 points
    // below it.
    pop.searchContainer = add<UIView>(panel, CGRect(0, 0, 700, 56));
    auto grid = add<UICollectionView>(panel, CGRect(10, 66, 680, 344));
    grid->setBackgroundColor(kTableBackground);
    // Same identifier and cells as the category browser's grid, so a change to pickerCells alters
    // both.
    grid->registerCell("collectionViewCell", pickerCells());
    pop.collectionView = grid;
}

void buildUpgrade(PresetUpgradeController& pop) {
    auto panel = popOverPanel(pop, {400, 260}, pop.popupView);
    label(panel, CGRect(0, 20, 400, 24), "UPDATING PRESETS", 16);
    pop.statusLabel = label(panel, CGRect(0, 56, 400, 22), "Updating...", 13);
    pop.walkImage = image(panel, CGRect(160, 90, 80, 80));
    pop.runImage = image(panel, CGRect(160, 90, 80, 80));
    // Of size zero, so the field exists for the controller's outlet but takes up no room in the
    // panel.
    pop.tempoTextField = add<UITextField>(panel, CGRect(0, 0, 0, 0));
    auto close = place<PresetUIButton>(panel, CGRect(140, 196, 120, 40), "CLOSE");
    // Hidden at the start, while the label still reads "Updating..."; something has to unhide it
    // before the pop-over can be closed by this button. Its outlet is named saveButton although it
    // is titled CLOSE.
    close->setHidden(true);
    pop.saveButton = close;
}

// Turns a plain build function into the storyboard's builder type. T is deduced from the
// function's parameter, so passing a function for another controller to addScene fails to compile.
template <class T>
UIStoryboard::ViewBuilder<T> builder(void (*build)(T&)) {
    return [build](T& controller) { build(controller); };
}

} // namespace

void registerPresetsPanelStoryboard() {
    auto board = UIStoryboard::registerStoryboard("PresetsPanel");
    board->addScene<PresetsController>("PresetsController", builder(buildPresets), true);
    // PresetsController::categoryController asks for this scene by the same two strings. If either
    // differs, it falls back to a controller that these builders have not filled.
    board->addScene<CategoryController>("CategoryController", builder(buildCategories));
    board->addScene<PresetSavePopOver>("PresetSavePopOver", builder(buildSave));
    board->addScene<PresetEditPopOver>("PresetEditPopOver", builder(buildEdit));
    board->addScene<BankEditorPopOver>("BankEditorPopOver", builder(buildBankEditor));
    board->addScene<SearchViewController>("SearchViewController", builder(buildSearch));
    board->addScene<PresetUpgradeController>("PresetUpgradeController", builder(buildUpgrade));
    // The segues all start at PresetsController and name their target by scene name, so renaming a
    // scene above means changing it here too. The first entry spells out std::pair to give the
    // list its element type; the bare braces after it rely on that.
    for (const auto& [segue, scene] : {std::pair{"SegueToSave", "PresetSavePopOver"}, {"SegueToEdit", "PresetEditPopOver"},
                                       {"SegueToBankEdit", "BankEditorPopOver"}, {"SegueToSearch", "SearchViewController"}})
        board->addSegue({segue, "PresetsController", "", scene, UIStoryboardSegueKind::popover, {}});
}
