#pragma once

#include "platform/uikit/UIViewController.hpp"

// A small notice shown the first time the sequence lock is switched on: it says that a
// loaded preset keeps the current sequence, and an "OK" button closes it. Main thread.
class LockedNoticeController : public UIViewController {
public:
    static constexpr const char* kText = "Sequence locked: loading a preset keeps the steps, rate, gate and destination.";

    void loadView() override;
};
