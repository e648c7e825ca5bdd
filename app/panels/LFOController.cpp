#include "app/panels/LFOController.hpp"

void LFOController::loadView() { UIViewController::loadView(); }
void LFOController::viewDidLoad() {}
void LFOController::viewWillAppear(bool) {}
void LFOController::viewDidAppear(bool) {}
void LFOController::viewWillDisappear(bool) {}
