#pragma once

#include "platform/uikit/UIColor.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <span>

// A colour gradient of up to five stops, each a colour at a location from 0 to 1, in
// the order given. Immutable; made on the main thread, read anywhere.
class CGGradient {
public:
    static constexpr std::size_t kMaxStops = 5;

    struct Stop {
        UIColor color = UIColor::black();
        CGFloat location = 0;
    };

    // A gradient of `colors` at `locations` (empty: spread evenly from 0 to 1). Null,
    // with a logged error, for no colours, more than five, a count of locations other
    // than the count of colours, a pattern colour, or a location that is not finite.
    static std::shared_ptr<const CGGradient> create(std::span<const UIColor> colors,
                                                    std::span<const CGFloat> locations = {});

    std::span<const Stop> stops() const noexcept { return {stops_.data(), count_}; }

private:
    CGGradient() = default;

    std::array<Stop, kMaxStops> stops_{};
    std::size_t count_ = 0;
};
