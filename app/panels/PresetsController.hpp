#pragma once

#include "app/PopUpControllers/PresetSavePopOver.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/panels/PresetBrowserDelegates.hpp"
#include "app/panels/PresetCellDelegate.hpp"
#include "app/presets/PresetsManager.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/uikit/UIDocumentPickerViewController.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UITableView.hpp"
#include "platform/uikit/UITextView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CategoryController;
class Conductor;
class NSLayoutConstraint;
class PresetCollectionCell;

// The preset browser's screen: the banks table lists the collection list (All,
// Alphabetical, Favorites, then every other bank in bank order), the presets table the
// presets of the visible collection; a text view shows and edits the current preset's
// description; toolbar buttons import, add, reorder, browse by category and search; a
// small fox follows the output level. Presets load only through the conductor, banks
// change only through the presets manager; the screen's own state is the visible
// collection and the random-pick history. Main thread, except the MIDI handlers.
class PresetsController : public UIViewController,
                          public UITableViewDataSource,
                          public UITableViewDelegate,
                          public UITextViewDelegate,
                          public UIDocumentPickerDelegate,
                          public VLMIDIListener,
                          public PresetCellDelegate,
                          public PresetCollectionCellDelegate,
                          public PresetPopOverDelegate,
                          public SearchControllerDelegate,
                          public CategoryControllerDelegate,
                          public BankPopOverDelegate {
public:
    PresetsController();
    ~PresetsController() override;

    // Outlets.
    std::weak_ptr<UITableView> presetsTableView;
    std::weak_ptr<UITableView> banksTableView;
    std::weak_ptr<SynthUIButton> importButton;
    std::weak_ptr<SynthUIButton> reorderButton;
    std::weak_ptr<PresetUIButton> doneEditingButton;
    std::weak_ptr<PresetUIButton> cancelEditingButton;
    std::weak_ptr<PresetUIButton> newPresetButton;
    std::weak_ptr<UITextView> presetDescriptionField;
    std::weak_ptr<PresetUIButton> newBankButton;
    std::weak_ptr<NSLayoutConstraint> mainLeftConstraint;
    std::weak_ptr<NSLayoutConstraint> mainRightConstraint;
    std::weak_ptr<UIImageView> runImage;
    std::weak_ptr<UIImageView> walkImage;
    std::weak_ptr<UIImageView> stopImage;
    std::weak_ptr<UIImageView> backgroundImage;
    std::shared_ptr<Timer> animationTimer;
    std::weak_ptr<PresetUIButton> categoryButton;
    std::weak_ptr<PresetUIButton> searchButton;

    // Set by the root screen after creation.
    std::shared_ptr<Conductor> conductor;
    double prevMainLeftConstraint = 4.0;
    double prevMainRightConstraint = 4.0;
    std::shared_ptr<PresetsManager> presetsList;
    // Change together, only through `showCollection`.
    std::optional<std::string> visibleCollectionName;
    std::optional<std::string> visibleBankID;
    std::weak_ptr<PresetsControllerDelegate> delegate;
    std::vector<InstrumentPreset> randomPresetHistory;
    std::weak_ptr<CategoryController> categoryControllerCache;
    // Where the document picker and the share sheet open (the user's documents when unset).
    std::optional<std::filesystem::path> documentDirectory;

    // Derived values, rebuilt at every use.
    std::vector<PresetBank> orderedBanks() const;
    std::vector<std::shared_ptr<const PresetCollection>> collectionList() const;
    std::shared_ptr<const PresetCollection> visibleCollection() const;
    virtual std::vector<std::string> bankNames() const;
    virtual std::shared_ptr<CategoryController> categoryController();

    // The screen's state.
    virtual void showCollection(const std::shared_ptr<const PresetCollection>& collection);
    void showCollection(const PresetBank& bank);
    virtual void showPresetDescription(const std::optional<InstrumentPreset>& preset);
    virtual void startVUMeterTimer();
    virtual void stopVUMeterTimer();
    void updateFoxAnimation();
    virtual PresetBank selectTargetBank();
    virtual void selectVisibleCollectionRow();
    void selectCurrentPresetRow() override;
    virtual void presetLoadedNotification(const Notification& notification);
    virtual void loadPreset(int index);
    virtual void loadNextPreset();
    virtual void loadPreviousPreset();
    // The root screen's names for the two arrows.
    void nextPreset() { loadNextPreset(); }
    void previousPreset() { loadPreviousPreset(); }
    virtual void loadRandomPreset();
    virtual std::optional<InstrumentPreset> pickRandomPreset();
    virtual void updateReorderButton();
    void presentShareSheet(const std::filesystem::path& url, ShareCompletion completion) override;

    // Toolbar actions and import.
    void setUpButtonCallbacks();
    void openDocumentPicker();
    void documentPickerDidPickDocumentAt(UIDocumentPickerViewController& picker, const std::filesystem::path& url) override;
    // Imports a picked bank or preset file; a file that is refused, and a bank that had to
    // stand beside the loaded bank it copies, are told on screen.
    void importSharedFile(const std::filesystem::path& url);
    void showImportMessage(const std::string& title, const std::string& message);
    void addNewPreset();
    void duplicatePresetToUserBank() override;
    void openCategoryBrowser();
    void openSearch();
    void addNewBank();
    void toggleReorderMode();
    void showReorderState(bool editing);
    void commitDescriptionEdit();
    void cancelDescriptionEdit();
    void loadPresetIfNotCurrent(const InstrumentPreset& preset);
    void loadSelectedPreset(const InstrumentPreset& preset);

    // Description editing.
    void showDescriptionEditingButtons(bool editing);
    void saveDescription();
    void tapDone();

    // Program change and bank select: the MIDI-thread handlers hop to the main queue.
    void receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, std::optional<MIDIUniqueID> portID,
                                   std::uint64_t offset) override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void loadProgram(std::uint8_t program, std::uint8_t channel);
    void selectBank(std::size_t index);

    // Tables.
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    bool canEditRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void commitEditingStyle(UITableView& tableView, UITableViewCell::EditingStyle style, const IndexPath& indexPath) override;
    bool canMoveRowAt(UITableView& tableView, const IndexPath& indexPath) override;
    void moveRowAt(UITableView& tableView, const IndexPath& from, const IndexPath& to) override;
    void moveBank(int from, int to);

    // Cells.
    std::shared_ptr<Conductor> cellConductor() const override { return conductor; }
    std::shared_ptr<PresetsManager> cellPresetsList() const override { return presetsList; }
    std::shared_ptr<UITableView> cellPresetsTableView() const override { return presetsTableView.lock(); }
    void performCellSegue(const std::string& identifier) override;
    void editBankPressed(PresetCollectionCell& cell) override;
    void shareBankPressed() override;

    // Pop-overs.
    void didFinishEditing(const std::string& name, bool isEditingPreset, const std::string& bankSelectedName,
                          int selectedPresetCategory, bool shouldMakeNewCopy) override;
    void searchDidSelectPreset(const InstrumentPreset& preset) override;
    void updateCategoryBrowser() override;
    void closeCategoryBrowser() override;
    void categoryDidSelectPreset(const InstrumentPreset& preset) override;
    void renameBank(const PresetBank& bank, const std::string& to) override;

    // Text view.
    void textViewDidBeginEditing(UITextView& textView) override;
    void textViewDidEndEditing(UITextView& textView) override;

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void prepare(UIStoryboardSegue& segue, UIResponder* sender) override;

private:
    std::shared_ptr<PresetsController> self();
    std::weak_ptr<PresetsController> weakSelf();
    std::optional<std::string> currentPresetUID() const;
    // The first of the ordered banks holding the uid.
    std::optional<PresetBank> bankHolding(const std::string& uid) const;
    // Reloads and reselects both tables, when loaded.
    void reloadTables();
    void step(int direction);
    bool isBanksTable(const UITableView& tableView) const;
    std::shared_ptr<UITableViewCell> presetCell(UITableView& tableView, int row);
    // Shows the root screen's "loading" image on its arrows, when it is the parent.
    void showLoadingArrows();
    // A new empty "User Bank" numbered after the banks; none past 256 banks (logged).
    std::optional<PresetBank> newUserBank() const;
    std::vector<InstrumentPreset> presetsByName() const;
    bool acceptsChannel(std::uint8_t channel) const;
    void prepareFoxImages();
};
