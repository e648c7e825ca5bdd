/*
 * Holds the one shared device, made on first use, and lets a scope swap its idiom and later put
 * back the earlier one.
 */
#include "platform/uikit/UIDevice.hpp"

#include "platform/uikit/UIKitSupport.hpp"

UIDevice& UIDevice::current() {
    static UIDevice device;
    return device;
}

UIDeviceIdiomScope::UIDeviceIdiomScope(UIUserInterfaceIdiom idiom) : previous_(UIDevice::current().idiom_) {
    platform::uikitRequireMainThread("UIDeviceIdiomScope");
    UIDevice::current().idiom_ = idiom;
}

UIDeviceIdiomScope::~UIDeviceIdiomScope() {
    UIDevice::current().idiom_ = previous_;
}
