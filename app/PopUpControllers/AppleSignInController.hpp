#pragma once

#include "platform/uikit/UIViewController.hpp"

#include <memory>

// What the sign-in screen would report to; the root screen adopts it. Main thread.
class AppleSignInDelegate {
public:
    virtual ~AppleSignInDelegate() = default;
};

// The sign-in screen's place: it holds its delegate and nothing else, since the desktop has no
// vendor sign-in to offer. Main thread.
class AppleSignInController : public UIViewController {
public:
    std::weak_ptr<AppleSignInDelegate> delegate;
};
