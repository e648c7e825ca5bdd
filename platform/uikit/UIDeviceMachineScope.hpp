#pragma once

#include <optional>
#include <string>

// Makes the device report another machine identifier for its lifetime, then restores the one
// before (tests). Not nested across threads.
class UIDeviceMachineScope {
public:
    explicit UIDeviceMachineScope(std::string identifier);
    ~UIDeviceMachineScope();
    UIDeviceMachineScope(const UIDeviceMachineScope&) = delete;
    UIDeviceMachineScope& operator=(const UIDeviceMachineScope&) = delete;

    // The identifier a scope sets now, if any. Any thread.
    static std::optional<std::string> current();

private:
    std::optional<std::string> previous_;
};
