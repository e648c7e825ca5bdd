#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <optional>
#include <string>

// A font: a family, a point size and a weight, drawn and measured through pango.
// The system font is the fontconfig family "Sans" (DejaVu Sans where the project's
// font configuration pins it). Immutable value; any thread.
class UIFont {
public:
    enum class Weight : int { regular = 400, bold = 700 };

    static UIFont systemFont(CGFloat size);
    static UIFont boldSystemFont(CGFloat size);
    // The font of that family (or full name, "DejaVu Sans Bold") when fontconfig has one,
    // or of a name the font configuration aliases to an installed family.
    static std::optional<UIFont> named(const std::string& name, CGFloat size);

    // The platform's standard sizes.
    static CGFloat labelFontSize() noexcept { return 17; }
    static CGFloat buttonFontSize() noexcept { return 18; }
    static CGFloat systemFontSize() noexcept { return 14; }
    static CGFloat smallSystemFontSize() noexcept { return 12; }

    const std::string& familyName() const noexcept { return family_; }
    CGFloat pointSize() const noexcept { return size_; }
    Weight weight() const noexcept { return weight_; }
    UIFont withSize(CGFloat size) const;

    // Line height of the font as pango lays it out.
    CGFloat lineHeight() const;

    bool operator==(const UIFont&) const = default;

private:
    UIFont(std::string family, CGFloat size, Weight weight);

    std::string family_;
    CGFloat size_;
    Weight weight_;
};
