#include "app/panels/SeqController.hpp"

std::vector<std::shared_ptr<ParameterController>> SeqController::boundControls() const { return {}; }
void SeqController::receivedNotif(const Notification& n) { ControlPanel::receivedNotif(n); }
void SeqController::refreshStepControls() {}
void SeqController::loadView() { UIViewController::loadView(); }
void SeqController::viewDidLoad() {}
void SeqController::viewWillAppear(bool a) { ControlPanel::viewWillAppear(a); }
void SeqController::viewDidAppear(bool a) { ControlPanel::viewDidAppear(a); }
void SeqController::viewDidLayoutSubviews() {}
