#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <string>

// The kind of device the interface is laid out for, with the platform's raw values.
enum class UIUserInterfaceIdiom : int { unspecified = -1, phone = 0, pad = 1 };

// The device the program runs on. On the desktop its idiom is pad: screens are laid
// out for the pad's 1024 by 768 design, which a window scales to its own size. Tests
// set phone or pad with `UIDeviceIdiomScope`. Main thread.
class UIDevice {
public:
    // The size screens are designed at on the pad idiom.
    static constexpr CGSize kPadDesignSize{1024, 768};

    static UIDevice& current();

    UIUserInterfaceIdiom userInterfaceIdiom() const noexcept { return idiom_; }

    // The marketing name of the machine's model, or its machine identifier (`uname`'s
    // `machine`, or the one a `UIDeviceMachineScope` sets) when the model table has no row for
    // it; computed on each call (UIDeviceModelName.cpp). Any thread.
    std::string modelName() const;

private:
    friend class UIDeviceIdiomScope;
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::pad;
};

// Sets the device's idiom for its lifetime, then restores the one before (tests).
class UIDeviceIdiomScope {
public:
    explicit UIDeviceIdiomScope(UIUserInterfaceIdiom idiom);
    ~UIDeviceIdiomScope();
    UIDeviceIdiomScope(const UIDeviceIdiomScope&) = delete;
    UIDeviceIdiomScope& operator=(const UIDeviceIdiomScope&) = delete;

private:
    UIUserInterfaceIdiom previous_;
};
