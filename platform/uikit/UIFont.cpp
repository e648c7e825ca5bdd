/*
 * Looks font names up in fontconfig and yields plain font values. named() first wants an installed
 * family or full name, then accepts a name that the configuration maps to an installed family, and
 * otherwise gives nothing. The system fonts skip that lookup and use a fixed family.
 */
#include "platform/uikit/UIFont.hpp"

#include "platform/uikit/NSStringDrawing.hpp"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>

namespace {

constexpr const char* kSystemFamily = "Sans";

// True when fontconfig lists a font whose family or full name is `name`.
bool fontconfigHas(const std::string& name, bool& bold) {
    FcConfig* config = FcConfigGetCurrent();
    if (!config && !FcInit()) return false;
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> os(
        FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_WEIGHT, nullptr), FcObjectSetDestroy);
    // An empty pattern matches every font; the object set limits what comes back to the three
    // properties read below.
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(nullptr, pattern.get(), os.get()),
                                                               FcFontSetDestroy);
    if (!set) return false;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* value = nullptr;
        // A font can carry several family names, so `n` walks them until fontconfig reports no
        // more. A family match says nothing about weight and leaves `bold` false.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &value) == FcResultMatch; ++n)
            if (name == reinterpret_cast<const char*>(value)) {
                bold = false;
                return true;
            }
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FULLNAME, n, &value) == FcResultMatch; ++n)
            if (name == reinterpret_cast<const char*>(value)) {
                // Stays regular when the font gives no weight.
                int weight = FC_WEIGHT_REGULAR;
                FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
                // A threshold, so heavier weights such as black count as bold too, while demi-bold
                // does not.
                bold = weight >= FC_WEIGHT_BOLD;
                return true;
            }
    }
    return false;
}

// True when the font configuration puts an installed family ahead of `name` (an alias
// that prefers it), so that text in `name` draws in that family.
bool fontconfigAliases(const std::string& name) {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Runs the configuration's match rules on the pattern, which can put other families ahead of
    // the one asked for.
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return false;
    FcChar8* first = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &first) != FcResultMatch) return false;
    const std::string preferred = reinterpret_cast<const char*>(first);
    bool bold = false;
    // If `name` is still first, no rule prefers another family. The weight found here is not used.
    return preferred != name && fontconfigHas(preferred, bold);
}

} // namespace

// A size that is zero, negative, infinite or NaN becomes the system size, 14.
UIFont::UIFont(std::string family, CGFloat size, Weight weight)
    : family_(std::move(family)), size_(std::isfinite(size) && size > 0 ? size : UIFont::systemFontSize()),
      weight_(weight) {}

UIFont UIFont::systemFont(CGFloat size) {
    return UIFont(kSystemFamily, size, Weight::regular);
}

UIFont UIFont::boldSystemFont(CGFloat size) {
    return UIFont(kSystemFamily, size, Weight::bold);
}

std::optional<UIFont> UIFont::named(const std::string& name, CGFloat size) {
    bool bold = false;
    if (name.empty()) return std::nullopt;
    if (!fontconfigHas(name, bold)) {
        // The font keeps the name asked for, not the preferred family.
        if (fontconfigAliases(name)) return UIFont(name, size, Weight::regular);
        return std::nullopt;
    }
    if (!bold) return UIFont(name, size, Weight::regular);
    // A full name such as "DejaVu Sans Bold": the family is the name without the style word.
    const std::string family = name.substr(0, name.rfind(' '));
    return UIFont(family, size, Weight::bold);
}

UIFont UIFont::withSize(CGFloat size) const {
    return UIFont(family_, size, weight_);
}

CGFloat UIFont::lineHeight() const {
    // Measures a capital and a letter with a descender, laid out anew at each call.
    return NSStringDrawing::size("Xg", NSTextAttributes{*this}).height;
}
