#include "app/panels/MainController.hpp"

std::vector<std::shared_ptr<ParameterController>> MainController::boundControls() const { return {}; }
void MainController::presetLoadedNotification(const Notification& n) { ControlPanel::presetLoadedNotification(n); }
void MainController::createOutputPlot() {}
void MainController::resumeFFTPlot() {}
void MainController::pauseFFTPlot() {}
void MainController::loadView() { UIViewController::loadView(); }
void MainController::viewWillAppear(bool a) { ControlPanel::viewWillAppear(a); }
void MainController::viewDidAppear(bool a) { ControlPanel::viewDidAppear(a); }
void MainController::viewDidLayoutSubviews() {}
void MainController::viewWillDisappear(bool a) { ControlPanel::viewWillDisappear(a); }
