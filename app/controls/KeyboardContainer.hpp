#pragma once

#include "platform/uikit/UIView.hpp"

// The container of the root screen's keyboard area; the class exists so the interface
// can place it and code can find it by type. Main thread.
class KeyboardContainer : public UIView {};
