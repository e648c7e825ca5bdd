#include "app/panels/FXController.hpp"

std::vector<std::shared_ptr<ParameterController>> FXController::boundControls() const { return {}; }
void FXController::presetLoadedNotification(const Notification& n) { ControlPanel::presetLoadedNotification(n); }
void FXController::didSelectLFODestination(BaseParameter, int) {}
void FXController::closeLFOController() {}
void FXController::loadView() { UIViewController::loadView(); }
void FXController::viewDidLoad() {}
void FXController::viewWillAppear(bool a) { ControlPanel::viewWillAppear(a); }
void FXController::viewDidAppear(bool a) { ControlPanel::viewDidAppear(a); }
void FXController::viewDidLayoutSubviews() {}
void FXController::viewWillDisappear(bool a) { ControlPanel::viewWillDisappear(a); }
