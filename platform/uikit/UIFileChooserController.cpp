/*
 * Builds a modal panel that lists one folder and lets the user walk through folders, pick a file
 * and confirm or cancel. reload() rebuilds entries_ from directory_, and the table reads its rows
 * from there by index; taps come back through chooseEntry(), which either changes the folder or
 * records the selection. Buttons, keys and the name field's Return all meet in confirm() and
 * cancel(), which ask the subclass hooks and then close through finish(). Once finish() has run,
 * finished_ turns later calls away.
 */
#include "platform/uikit/UIFileChooserController.hpp"

#include "platform/uikit/UITextEditing.hpp"

#include <algorithm>
#include <system_error>

namespace {

constexpr CGSize kPanelSize{600, 420};
constexpr CGFloat kMargin = 12;
constexpr CGFloat kButtonWidth = 90;
constexpr CGFloat kRowHeight = 28;

bool hasEnding(const std::string& name, const std::vector<std::string>& endings) {
    if (endings.empty()) return true;
    return std::any_of(endings.begin(), endings.end(), [&](const std::string& e) {
        // The size test comes first so the offset cannot wrap below zero: "a.json" (6) against
        // ".json" (5) compares from index 1. The match is by bytes, so "A.JSON" does not count as
        // ".json".
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    });
}

std::shared_ptr<UIButton> makeButton(const std::string& title) {
    auto b = UIView::create<UIButton>(CGRect());
    b->setTitle(title, UIControlStateNormal);
    b->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    b->setBackgroundColor(UIColor::white(0.3));
    b->layer().setCornerRadius(6);
    return b;
}

} // namespace

UIFileChooserController::UIFileChooserController(Mode mode) : mode_(mode) {
    setModalPresentationStyle(UIModalPresentationStyle::formSheet);
    setPreferredContentSize(kPanelSize);
    std::error_code ec;
    directory_ = std::filesystem::current_path(ec);
}

void UIFileChooserController::setDirectory(std::filesystem::path directory) {
    directory_ = std::move(directory);
    // The selection belongs to the folder being left; kept, it could be confirmed although it is
    // no longer listed.
    selected_.reset();
    // Before the view loads there is no table to fill, and viewDidLoad() reloads anyway.
    if (isViewLoaded()) reload();
}

void UIFileChooserController::setSuggestedName(std::string name) {
    suggestedName_ = std::move(name);
    // The field exists only in save mode once the view has loaded; until then loadView() picks the
    // name up from suggestedName_.
    if (name_) name_->setText(suggestedName_);
}

void UIFileChooserController::loadView() {
    auto root = UIView::create(CGRect(0, 0, kPanelSize.width, kPanelSize.height));
    root->setBackgroundColor(UIColor::white(0.15));
    setView(root);
    const CGFloat w = kPanelSize.width, h = kPanelSize.height;
    pathLabel_ = UIView::create<UILabel>(CGRect(kMargin, kMargin, w - 2 * kMargin, 22));
    pathLabel_->setTextColor(UIColor::whiteColor());
    root->addSubview(pathLabel_);
    // Space kept free under the table. In save mode the table is 420 - 40 - 92 = 288 high and ends
    // at 328, above the name field at 334; in open mode it ends at 364, above the buttons at 376.
    const CGFloat bottom = mode_ == Mode::save ? 92 : 56;
    table_ = UIView::create<UITableView>(CGRect(kMargin, 40, w - 2 * kMargin, h - 40 - bottom));
    table_->setRowHeight(kRowHeight);
    table_->setBackgroundColor(UIColor::white(0.1));
    table_->registerClass<UITableViewCell>("FileCell");
    root->addSubview(table_);
    if (mode_ == Mode::save) {
        name_ = UIView::create<UITextField>(CGRect(kMargin, h - 86, w - 2 * kMargin, 30));
        name_->setBorderStyle(UITextField::BorderStyle::roundedRect);
        name_->setText(suggestedName_);
        root->addSubview(name_);
    }
    // The width is 600 - 36 - 204 = 360, so the line ends at 372, short of the Cancel button at
    // 396.
    problem_ = UIView::create<UILabel>(CGRect(kMargin, h - 44, w - 3 * kMargin - 2 * (kButtonWidth + kMargin), 32));
    problem_->setTextColor(UIColor(1, 0.45, 0.4, 1));
    problem_->setNumberOfLines(2);
    problem_->setAdjustsFontSizeToFitWidth(true);
    root->addSubview(problem_);
    cancel_ = makeButton("Cancel");
    cancel_->setFrame(CGRect(w - 2 * (kButtonWidth + kMargin), h - 44, kButtonWidth, 32));
    confirm_ = makeButton(mode_ == Mode::save ? "Save" : "Open");
    confirm_->setFrame(CGRect(w - kButtonWidth - kMargin, h - 44, kButtonWidth, 32));
    root->addSubview(cancel_);
    root->addSubview(confirm_);
}

void UIFileChooserController::viewDidLoad() {
    auto self = std::static_pointer_cast<UIFileChooserController>(shared_from_this());
    // The controller owns the buttons and the buttons own these closures, so a strong capture
    // would form a cycle that keeps the controller alive.
    std::weak_ptr<UIFileChooserController> weak = self;
    table_->setDataSource(self);
    table_->setDelegate(self);
    if (name_) name_->setDelegate(self);
    cancel_->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        if (auto c = weak.lock()) c->cancel();
    });
    confirm_->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, const UIEvent*) {
        if (auto c = weak.lock()) c->confirm();
    });
    reload();
}

void UIFileChooserController::viewDidAppear(bool) {
    // The folder may have changed on disk between loading and appearing.
    reload();
    if (name_) name_->becomeFirstResponder();
    else becomeFirstResponder();
}

void UIFileChooserController::reload() {
    entries_.clear();
    std::error_code ec;
    std::vector<Entry> folders, files;
    // With the error_code forms a folder that cannot be opened gives an empty loop instead of an
    // exception, and a failing step ends the loop with what was read so far.
    for (auto it = std::filesystem::directory_iterator(directory_, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Separate from `ec`, so an entry whose kind cannot be read is skipped without ending the
        // listing. Both tests follow symbolic links: a link to a folder lists as a folder.
        std::error_code kind;
        if (it->is_directory(kind)) folders.push_back({name, true});
        else if (it->is_regular_file(kind) && hasEnding(name, endings_)) files.push_back({name, false});
    }
    // Plain byte order, so "B" sorts before "a".
    auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // The root needs its own test because its parent path is the root itself and not empty. Where
    // ".." is present it is row 0, ahead of the folders and then the files.
    if (directory_.has_parent_path() && directory_ != directory_.root_path()) entries_.push_back({"..", true});
    entries_.insert(entries_.end(), folders.begin(), folders.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
    if (pathLabel_) pathLabel_->setText(directory_.string());
    if (table_) table_->reloadData();
}

void UIFileChooserController::showProblem(const std::string& text) {
    (void)view();
    if (problem_) problem_->setText(text);
}

void UIFileChooserController::chooseEntry(std::size_t index) {
    // Also catches a negative row, which the cast in didSelectRowAt() turns into a huge index.
    if (index >= entries_.size()) return;
    // A copy, since setDirectory() can reload and clear entries_.
    const Entry entry = entries_[index];
    if (entry.isFolder) {
        // From "/home/a", ".." leads to "/home" and "docs" to "/home/a/docs".
        setDirectory(entry.name == ".." ? directory_.parent_path() : directory_ / entry.name);
        return;
    }
    selected_ = directory_ / entry.name;
    if (name_) name_->setText(entry.name);
}

void UIFileChooserController::confirm() {
    // finished_ is tested first so the hook does not run again after closing. A false from the
    // hook leaves the flag unset, and the user can try again.
    if (finished_ || !didConfirm()) return;
    finish(true);
}

void UIFileChooserController::cancel() {
    if (finished_) return;
    didCancel();
    finish(false);
}

void UIFileChooserController::finish(bool) {
    // Set before the calls below, so that a confirm or cancel they might set off returns at once.
    finished_ = true;
    view()->endEditing(true);
    // The keys go back to the window, not to a closed chooser.
    resignFirstResponder();
    dismiss(true);
}

int UIFileChooserController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(entries_.size());
}

std::shared_ptr<UITableViewCell> UIFileChooserController::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell("FileCell", indexPath);
    if (!cell) return cell;
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row < entries_.size()) {
        const Entry& e = entries_[row];
        // The slash is for display only; the entry keeps the bare name that chooseEntry() compares
        // with ".." and joins to the folder.
        cell->textLabel()->setText(e.isFolder ? e.name + "/" : e.name);
        cell->textLabel()->setTextColor(e.isFolder ? UIColor::white(0.75) : UIColor::whiteColor());
    }
    cell->setBackgroundColor(UIColor::white(0.1));
    return cell;
}

void UIFileChooserController::didSelectRowAt(UITableView&, const IndexPath& indexPath) {
    chooseEntry(static_cast<std::size_t>(indexPath.row));
}

bool UIFileChooserController::textFieldShouldReturn(UITextField&) {
    confirm();
    return true;
}

void UIFileChooserController::pressesBegan(const UIPressSet& presses) {
    for (const UIPress& press : presses) {
        // The first matching key in the set decides, and the rest are not looked at. Only a set
        // with none of these keys goes on to the base class.
        if (press.key.keyCode == platform::keys::kEscape) return cancel();
        if (press.key.keyCode == platform::keys::kReturn || press.key.keyCode == platform::keys::kKeypadEnter)
            return confirm();
    }
    UIViewController::pressesBegan(presses);
}
