#pragma once

#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/foundation/Error.hpp"

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>

class AUAudioUnit;

// One input or output bus of a unit: its format and the most channels it accepts.
// The format can change only while the owning unit's render resources are not
// allocated.
class AUAudioUnitBus {
public:
    // A bus in `format`; fails for a format the unit layer cannot render (not the
    // standard non-interleaved float format). Control thread.
    static std::expected<std::shared_ptr<AUAudioUnitBus>, Error> create(const AVAudioFormat& format);

    // Control thread.
    const AVAudioFormat& format() const noexcept { return format_; }

    // Changes the format; fails with -10868 for a non-standard format or more channels
    // than `maximumChannelCount`, and with -10849 while render resources are allocated. Control thread.
    std::expected<void, Error> setFormat(const AVAudioFormat& format);

    // Control thread.
    std::uint32_t maximumChannelCount() const noexcept { return maximumChannelCount_; }
    void setMaximumChannelCount(std::uint32_t count) noexcept { maximumChannelCount_ = count; }

    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) noexcept { enabled_ = enabled; }

    // Joins the bus to a unit's allocation state; set by the bus array. Control thread.
    void setOwnerAllocationFlag(std::shared_ptr<const std::atomic<bool>> allocated) { allocated_ = std::move(allocated); }

private:
    explicit AUAudioUnitBus(const AVAudioFormat& format) : format_(format) {}

    AVAudioFormat format_;
    std::uint32_t maximumChannelCount_ = 16;
    bool enabled_ = true;
    std::shared_ptr<const std::atomic<bool>> allocated_;
};
