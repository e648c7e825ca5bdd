#include "app/PopUpControllers/PresetSavePopOver.hpp"

const std::vector<std::string>& PresetSavePopOver::presetCategoryNames() {
    static const std::vector<std::string> names{"Unidentified", "Arp / Seq",    "Chip / Pluck", "Deep / Bass",
                                                "Keys / Bell",  "Lead / Guitar", "Orch / Brass", "Perc / Drum"};
    return names;
}

void PresetSavePopOver::loadView() { UIViewController::loadView(); }
void PresetSavePopOver::viewDidLoad() {}
void PresetSavePopOver::viewWillAppear(bool) {}
int PresetSavePopOver::numberOfRowsInSection(UITableView&, int) { return 0; }
std::shared_ptr<UITableViewCell> PresetSavePopOver::cellForRowAt(UITableView&, const IndexPath&) { return nullptr; }
CGFloat PresetSavePopOver::heightForRowAt(UITableView&, const IndexPath&) { return 28; }
void PresetSavePopOver::didSelectRowAt(UITableView&, const IndexPath&) {}
bool PresetSavePopOver::textFieldShouldReturn(UITextField&) { return true; }
bool PresetSavePopOver::shouldChangeCharactersIn(UITextField&, NSRange, const std::string&) { return true; }
void PresetSavePopOver::touchesBegan(const UITouchSet&, const UIEvent*) {}
bool PresetSavePopOver::gestureRecognizerShouldReceive(CGPoint) const { return false; }
void PresetSavePopOver::handleTap() {}
void PresetSavePopOver::configureButtons() {}
void PresetSavePopOver::save() {}
void PresetSavePopOver::setMakeNewCopy(bool) {}
void PresetSavePopOver::updateCopyIcon() {}
void PresetSavePopOver::rollFox(const std::string&) {}
void PresetSavePopOver::walkFox() {}
