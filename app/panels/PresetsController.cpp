#include "app/panels/PresetsController.hpp"

#include "app/Audio/Conductor.hpp"

PresetsController::PresetsController() : presetsList(PresetsManager::shared()) {}
PresetsController::~PresetsController() = default;
std::vector<PresetBank> PresetsController::orderedBanks() const { return {}; }
std::vector<std::shared_ptr<const PresetCollection>> PresetsController::collectionList() const { return {}; }
std::shared_ptr<const PresetCollection> PresetsController::visibleCollection() const { return {}; }
std::vector<std::string> PresetsController::bankNames() const { return {}; }
std::shared_ptr<CategoryController> PresetsController::categoryController() { return {}; }
void PresetsController::showCollection(const std::shared_ptr<const PresetCollection>& collection) { (void)collection;}
void PresetsController::showCollection(const PresetBank& bank) { (void)bank;}
void PresetsController::showPresetDescription(const std::optional<InstrumentPreset>& preset) { (void)preset;}
void PresetsController::startVUMeterTimer() {}
void PresetsController::stopVUMeterTimer() {}
void PresetsController::updateFoxAnimation() {}
PresetBank PresetsController::selectTargetBank() { return presetsList->bank("User Bank"); }
void PresetsController::selectVisibleCollectionRow() {}
void PresetsController::selectCurrentPresetRow() {}
void PresetsController::presetLoadedNotification(const Notification& notification) { (void)notification;}
void PresetsController::loadPreset(int index) { (void)index;}
void PresetsController::loadNextPreset() {}
void PresetsController::loadPreviousPreset() {}
void PresetsController::loadRandomPreset() {}
std::optional<InstrumentPreset> PresetsController::pickRandomPreset() { return {}; }
void PresetsController::updateReorderButton() {}
void PresetsController::presentShareSheet(const std::filesystem::path& url, ShareCompletion completion) { (void)url; (void)completion;}
void PresetsController::setUpButtonCallbacks() {}
void PresetsController::openDocumentPicker() {}
void PresetsController::importSharedFile(const std::filesystem::path& url) { (void)url;}
void PresetsController::addNewPreset() {}
void PresetsController::duplicatePresetToUserBank() {}
void PresetsController::openCategoryBrowser() {}
void PresetsController::openSearch() {}
void PresetsController::addNewBank() {}
void PresetsController::toggleReorderMode() {}
void PresetsController::showReorderState(bool editing) { (void)editing;}
void PresetsController::commitDescriptionEdit() {}
void PresetsController::cancelDescriptionEdit() {}
void PresetsController::loadPresetIfNotCurrent(const InstrumentPreset& preset) { (void)preset;}
void PresetsController::loadSelectedPreset(const InstrumentPreset& preset) { (void)preset;}
void PresetsController::showDescriptionEditingButtons(bool editing) { (void)editing;}
void PresetsController::saveDescription() {}
void PresetsController::tapDone() {}
void PresetsController::receivedMIDIProgramChange(std::uint8_t program, std::uint8_t channel, std::optional<MIDIUniqueID> portID, std::uint64_t offset) { (void)program; (void)channel; (void)portID; (void)offset; }
void PresetsController::receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
std::optional<MIDIUniqueID> portID, std::uint64_t offset) { (void)controller; (void)value; (void)channel; (void)portID; (void)offset;}
void PresetsController::loadProgram(std::uint8_t program, std::uint8_t channel) { (void)program; (void)channel;}
void PresetsController::selectBank(std::size_t index) { (void)index;}
int PresetsController::numberOfRowsInSection(UITableView& tableView, int section) { (void)tableView; (void)section; return {}; }
std::shared_ptr<UITableViewCell> PresetsController::cellForRowAt(UITableView& tableView, const IndexPath& indexPath) { (void)tableView; (void)indexPath; return {}; }
CGFloat PresetsController::heightForRowAt(UITableView& tableView, const IndexPath& indexPath) { (void)tableView; (void)indexPath; return {}; }
void PresetsController::didSelectRowAt(UITableView& tableView, const IndexPath& indexPath) { (void)tableView; (void)indexPath;}
bool PresetsController::canEditRowAt(UITableView& tableView, const IndexPath& indexPath) { (void)tableView; (void)indexPath; return {}; }
void PresetsController::commitEditingStyle(UITableView& tableView, int editingStyle, const IndexPath& indexPath) { (void)tableView; (void)editingStyle; (void)indexPath;}
void PresetsController::moveRowAt(UITableView& tableView, const IndexPath& from, const IndexPath& to) { (void)tableView; (void)from; (void)to;}
void PresetsController::moveBank(int from, int to) { (void)from; (void)to;}
void PresetsController::performCellSegue(const std::string& identifier) { (void)identifier;}
void PresetsController::editBankPressed(PresetCollectionCell& cell) { (void)cell;}
void PresetsController::shareBankPressed() {}
void PresetsController::didFinishEditing(const std::string& name, bool isEditingPreset, const std::string& bankSelectedName,
int selectedPresetCategory, bool shouldMakeNewCopy) { (void)name; (void)isEditingPreset; (void)bankSelectedName; (void)selectedPresetCategory; (void)shouldMakeNewCopy; }
void PresetsController::searchDidSelectPreset(const InstrumentPreset& preset) { (void)preset;}
void PresetsController::updateCategoryBrowser() {}
void PresetsController::closeCategoryBrowser() {}
void PresetsController::categoryDidSelectPreset(const InstrumentPreset& preset) { (void)preset;}
void PresetsController::renameBank(const PresetBank& bank, const std::string& to) { (void)bank; (void)to;}
void PresetsController::textViewDidBeginEditing(UITextView& textView) { (void)textView;}
void PresetsController::textViewDidEndEditing(UITextView& textView) { (void)textView;}
void PresetsController::viewDidLoad() {}
void PresetsController::viewWillAppear(bool animated) { (void)animated;}
void PresetsController::viewDidAppear(bool animated) { (void)animated;}
void PresetsController::viewWillDisappear(bool animated) { (void)animated;}
void PresetsController::viewDidDisappear(bool animated) { (void)animated;}
void PresetsController::touchesBegan(const UITouchSet& touches, const UIEvent* event) { (void)touches; (void)event;}
void PresetsController::loadView() { UIViewController::loadView(); }
