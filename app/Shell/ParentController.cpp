#include "app/Shell/ParentController.hpp"

#include "platform/uikit/UIStoryboardSegue.hpp"

UIColor ParentController::headerButtonColor() {
    return UIColor(66 / 255.0, 66 / 255.0, 72 / 255.0, 1);
}

UIColor ParentController::settingsGrey() {
    return UIColor(17 / 255.0, 17 / 255.0, 17 / 255.0, 1);
}

ParentController::ParentController() : presetsList(PresetsManager::shared()) {
    lastDisplayTime_.store(LoopClock::now().time_since_epoch().count());
}

ParentController::~ParentController() = default;

void ParentController::setConductor(std::shared_ptr<Conductor> conductor) {
    conductor_ = std::move(conductor);
}

std::shared_ptr<AppSetting> ParentController::appSettings() {
    return settingsController_.appSettings();
}

void ParentController::viewDidLoad() {}
void ParentController::viewWillAppear(bool) {}
void ParentController::viewDidAppear(bool) {}
void ParentController::viewDidLayoutSubviews() {}
void ParentController::showChildPanel(ChildView) {}
void ParentController::showAboutMePage() {}
void ParentController::receivedMIDIController(std::uint8_t, std::uint8_t, std::uint8_t, std::optional<MIDIUniqueID>,
                                              std::uint64_t) {}
void ParentController::noteOn(std::uint8_t, std::uint8_t, std::uint8_t) {}
void ParentController::noteOff(std::uint8_t, std::uint8_t) {}
void ParentController::shareRecording(const std::shared_ptr<VLAudioFile>&) {}
void ParentController::prepare(UIStoryboardSegue&, UIResponder*) {}
