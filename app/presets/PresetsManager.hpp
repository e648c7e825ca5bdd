#pragma once

#include <memory>

// The instrument's keeper of presets, one per process.
class PresetsManager {
    struct Key {};

public:
    // The process-wide instance, created on first use (one creation even when several threads
    // ask at once). Any thread except the render thread.
    static const std::shared_ptr<PresetsManager>& shared();

    explicit PresetsManager(Key) {}
    PresetsManager(const PresetsManager&) = delete;
    PresetsManager& operator=(const PresetsManager&) = delete;
};
