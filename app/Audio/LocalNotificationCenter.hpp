#pragma once

#include "platform/foundation/NotificationCenter.hpp"

#include <memory>

// Holder of the application's private notification centre: every named notification of the
// instrument is posted and observed there, never on the platform's default centre. Exactly one
// instance exists; its centre is never replaced.
class LocalNotificationCenter {
    struct Key {};

public:
    // The single instance, created on first use (one creation even when several threads ask at
    // once). Any thread except the render thread.
    static LocalNotificationCenter& shared();

    // The private centre. Any thread except the render thread.
    const std::shared_ptr<NotificationCenter>& center() const noexcept { return center_; }

    explicit LocalNotificationCenter(Key) {}
    LocalNotificationCenter(const LocalNotificationCenter&) = delete;
    LocalNotificationCenter& operator=(const LocalNotificationCenter&) = delete;

private:
    const std::shared_ptr<NotificationCenter> center_ = std::make_shared<NotificationCenter>();
};
