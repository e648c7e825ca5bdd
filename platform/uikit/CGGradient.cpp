/*
 * Builds an immutable gradient from colours and optional locations, or logs the reason and returns
 * null at the first thing it cannot take.
 */
#include "platform/uikit/CGGradient.hpp"

#include "platform/uikit/UIKitSupport.hpp"

#include <cmath>
#include <string>

std::shared_ptr<const CGGradient> CGGradient::create(std::span<const UIColor> colors,
                                                     std::span<const CGFloat> locations) {
    auto refuse = [](const std::string& why) -> std::shared_ptr<const CGGradient> {
        platform::uikitError("gradient refused: " + why);
        return nullptr;
    };
    // The message spells out the limit, so a change to kMaxStops must change it too.
    if (colors.empty() || colors.size() > kMaxStops)
        return refuse(std::to_string(colors.size()) + " colours (1 to 5 are drawn)");
    if (!locations.empty() && locations.size() != colors.size())
        return refuse(std::to_string(locations.size()) + " locations for " + std::to_string(colors.size()) + " colours");
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<CGGradient> g(new CGGradient());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (colors[i].isPattern()) return refuse("a pattern colour");
        // Three colours get 0, 0.5 and 1; a lone colour gets 0 directly, as the division would be
        // 0 by 0.
        const CGFloat location = locations.empty()
                                     ? (colors.size() == 1 ? 0.0 : static_cast<CGFloat>(i) / (colors.size() - 1))
                                     : locations[i];
        if (!std::isfinite(location)) return refuse("a location that is not finite");
        g->stops_[i] = Stop{colors[i], location};
    }
    g->count_ = colors.size();
    return g;
}
