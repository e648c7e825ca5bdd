/*
 * Finds the model name by looking up a machine identifier in a fixed table. The identifier comes
 * from the active scope if there is one, else from `uname`, and an identifier with no row is
 * returned unchanged. A scope saves the value it replaces and puts it back when destroyed, so
 * nested scopes must end in reverse order of creation. One mutex guards the shared value, because
 * lookups may come from any thread.
 */
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIDeviceMachineScope.hpp"

#include <mutex>
#include <string_view>
#include <sys/utsname.h>

namespace {

// The views point into string literals, which last for the whole program, so rows own nothing.
struct ModelRow {
    std::string_view identifier;
    std::string_view name;
};

// Machine identifiers and the marketing names of their models.
constexpr ModelRow kModels[] = {
    {"iPod5,1", "iPod Touch 5"},
    {"iPod7,1", "iPod Touch 6"},
    {"iPhone3,1", "iPhone 4"}, {"iPhone3,2", "iPhone 4"}, {"iPhone3,3", "iPhone 4"},
    {"iPhone4,1", "iPhone 4s"},
    {"iPhone5,1", "iPhone 5"}, {"iPhone5,2", "iPhone 5"},
    {"iPhone5,3", "iPhone 5c"}, {"iPhone5,4", "iPhone 5c"},
    {"iPhone6,1", "iPhone 5s"}, {"iPhone6,2", "iPhone 5s"},
    {"iPhone7,2", "iPhone 6"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone8,1", "iPhone 6s"},
    {"iPhone8,2", "iPhone 6s Plus"},
    {"iPhone9,1", "iPhone 7"}, {"iPhone9,3", "iPhone 7"},
    {"iPhone9,2", "iPhone 7 Plus"}, {"iPhone9,4", "iPhone 7 Plus"},
    {"iPhone8,4", "iPhone SE"},
    {"iPhone10,1", "iPhone 8"}, {"iPhone10,4", "iPhone 8"},
    {"iPhone10,2", "iPhone 8 Plus"}, {"iPhone10,5", "iPhone 8 Plus"},
    {"iPhone10,3", "iPhone X"}, {"iPhone10,6", "iPhone X"},
    {"iPhone11,2", "iPhone XS"},
    {"iPhone11,4", "iPhone XS Max"}, {"iPhone11,6", "iPhone XS Max"},
    {"iPhone11,8", "iPhone XR"},
    {"iPad2,1", "iPad 2"}, {"iPad2,2", "iPad 2"}, {"iPad2,3", "iPad 2"}, {"iPad2,4", "iPad 2"},
    {"iPad3,1", "iPad 3"}, {"iPad3,2", "iPad 3"}, {"iPad3,3", "iPad 3"},
    {"iPad3,4", "iPad 4"}, {"iPad3,5", "iPad 4"}, {"iPad3,6", "iPad 4"},
    {"iPad4,1", "iPad Air"}, {"iPad4,2", "iPad Air"}, {"iPad4,3", "iPad Air"},
    {"iPad5,3", "iPad Air 2"}, {"iPad5,4", "iPad Air 2"},
    {"iPad6,11", "iPad 5"}, {"iPad6,12", "iPad 5"},
    {"iPad7,5", "iPad 6"}, {"iPad7,6", "iPad 6"},
    {"iPad2,5", "iPad Mini"}, {"iPad2,6", "iPad Mini"}, {"iPad2,7", "iPad Mini"},
    {"iPad4,4", "iPad Mini 2"}, {"iPad4,5", "iPad Mini 2"}, {"iPad4,6", "iPad Mini 2"},
    {"iPad4,7", "iPad Mini 3"}, {"iPad4,8", "iPad Mini 3"}, {"iPad4,9", "iPad Mini 3"},
    {"iPad5,1", "iPad Mini 4"}, {"iPad5,2", "iPad Mini 4"},
    {"iPad6,3", "iPad Pro 9.7 Inch"}, {"iPad6,4", "iPad Pro 9.7 Inch"},
    {"iPad6,7", "iPad Pro 12.9 Inch"}, {"iPad6,8", "iPad Pro 12.9 Inch"},
    {"iPad7,1", "iPad Pro (12.9-inch) (2nd generation)"}, {"iPad7,2", "iPad Pro (12.9-inch) (2nd generation)"},
    {"iPad7,3", "iPad Pro (10.5-inch)"}, {"iPad7,4", "iPad Pro (10.5-inch)"},
    {"iPad8,1", "iPad Pro (11-inch)"}, {"iPad8,2", "iPad Pro (11-inch)"},
    {"iPad8,3", "iPad Pro (11-inch)"}, {"iPad8,4", "iPad Pro (11-inch)"},
    {"iPad8,5", "iPad Pro (12.9-inch) (3rd generation)"}, {"iPad8,6", "iPad Pro (12.9-inch) (3rd generation)"},
    {"iPad8,7", "iPad Pro (12.9-inch) (3rd generation)"}, {"iPad8,8", "iPad Pro (12.9-inch) (3rd generation)"},
    {"AppleTV5,3", "Apple TV"},
    {"AppleTV6,2", "Apple TV 4K"},
    {"AudioAccessory1,1", "HomePod"},
};

std::mutex& scopeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Empty while no scope is active. The reference is to shared state, so read or write through it
// only with scopeMutex held.
std::optional<std::string>& scopedIdentifier() {
    static std::optional<std::string> identifier;
    return identifier;
}

std::string machineIdentifier() {
    // current() takes the mutex itself and std::mutex is not recursive, so this must not run with
    // the lock held.
    if (auto scoped = UIDeviceMachineScope::current()) return *scoped;
    struct utsname info {};
    if (::uname(&info) != 0) return {};
    std::string identifier;
    // Drops NULs instead of stopping at the first, so the zeroed struct matters: stray bytes after
    // the terminator would be kept.
    for (const char c : info.machine)
        if (c != '\0') identifier += c;
    return identifier;
}

} // namespace

std::string UIDevice::modelName() const {
    const std::string identifier = machineIdentifier();
    // An exact, case-sensitive match in table order: "iPhone10,6" gives "iPhone X". When `uname`
    // fails, the empty identifier matches no row and comes back as it is.
    for (const auto& row : kModels)
        if (row.identifier == identifier) return std::string(row.name);
    return identifier;
}

UIDeviceMachineScope::UIDeviceMachineScope(std::string identifier) {
    std::lock_guard lock(scopeMutex());
    // A moved-from optional still holds a value, so the next line must replace it under the same
    // lock.
    previous_ = std::move(scopedIdentifier());
    scopedIdentifier() = std::move(identifier);
}

UIDeviceMachineScope::~UIDeviceMachineScope() {
    std::lock_guard lock(scopeMutex());
    scopedIdentifier() = std::move(previous_);
}

std::optional<std::string> UIDeviceMachineScope::current() {
    std::lock_guard lock(scopeMutex());
    // Copied out while the lock is held, so the caller keeps no tie to the shared value.
    return scopedIdentifier();
}
