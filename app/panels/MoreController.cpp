#include "app/panels/MoreController.hpp"

std::vector<std::shared_ptr<ParameterController>> MoreController::boundControls() const { return {}; }
void MoreController::receivedNotif(const Notification& n) { ControlPanel::receivedNotif(n); }
void MoreController::presetLoadedNotification(const Notification& n) { ControlPanel::presetLoadedNotification(n); }
void MoreController::closeSoundBrowser() {}
void MoreController::loadView() { UIViewController::loadView(); }
void MoreController::viewDidLoad() {}
void MoreController::viewWillAppear(bool a) { ControlPanel::viewWillAppear(a); }
void MoreController::viewDidAppear(bool a) { ControlPanel::viewDidAppear(a); }
void MoreController::viewDidLayoutSubviews() {}
