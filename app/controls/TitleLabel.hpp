#pragma once

#include "platform/uikit/UILabel.hpp"

// Marks a panel's section titles, so the panel can find them among its subviews and size
// their fonts for the device. Main thread.
class TitleLabel : public UILabel {};
