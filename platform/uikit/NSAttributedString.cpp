/*
 * Stores text with a list of attribute runs that lie end to end from byte 0 and cover the whole
 * string. Edits rebuild or extend the list and then call normalize, which keeps at least one run,
 * even for empty text; lookups rely on that.
 */
#include "platform/uikit/NSAttributedString.hpp"

#include "platform/uikit/UIKitSupport.hpp"

#include <algorithm>
#include <cstdio>

namespace {

// True when `index` starts a UTF-8 character (or is the end).
bool isBoundary(const std::string& s, std::size_t index) {
    // UTF-8 continuation bytes have the top bits 10. In a two-byte "é" (C3 A9), index 1 is
    // therefore no boundary.
    return index >= s.size() || (static_cast<unsigned char>(s[index]) & 0xC0) != 0x80;
}

} // namespace

NSAttributedString::NSAttributedString(std::string string, NSTextAttributes attributes) : string_(std::move(string)) {
    runs_.push_back(Run{0, string_.size(), std::move(attributes)});
}

const NSTextAttributes& NSAttributedString::attributes(std::size_t index) const {
    // Runs are contiguous and ordered, so the first one ending after the index contains it.
    for (const Run& r : runs_)
        if (index < r.location + r.length) return r.attributes;
    return runs_.back().attributes;
}

bool NSAttributedString::setAttributes(const NSTextAttributes& attributes, std::size_t location, std::size_t length) {
    // Comparing length with the remaining bytes avoids overflow in location + length, which is
    // computed only once both fit.
    if (location > string_.size() || length > string_.size() - location || !isBoundary(string_, location) ||
        !isBoundary(string_, location + length)) {
        platform::uikitError("attributed string: refused attributes for bytes " + std::to_string(location) + " to " +
                             std::to_string(location + length) + " of a string of " +
                             std::to_string(string_.size()) + " bytes (past the end or inside a character)");
        return false;
    }
    if (length == 0) return true;
    const std::size_t end = location + length;
    std::vector<Run> next;
    for (const Run& r : runs_) {
        const std::size_t rEnd = r.location + r.length;
        if (rEnd <= location || r.location >= end) {
            next.push_back(r);
            continue;
        }
        if (r.location < location) next.push_back(Run{r.location, location - r.location, r.attributes});
        // Inserts the new run once, at the first run it overlaps. Setting B on bytes 3 to 7 of a
        // ten-byte run A gives A 0–3, B 3–7, A 7–10.
        if (next.empty() || next.back().location + next.back().length <= location)
            next.push_back(Run{location, length, attributes});
        if (rEnd > end) next.push_back(Run{end, rEnd - end, r.attributes});
    }
    runs_ = std::move(next);
    normalize();
    return true;
}

void NSAttributedString::append(const NSAttributedString& other) {
    const std::size_t offset = string_.size();
    string_ += other.string_;
    for (Run r : other.runs_) {
        // Run positions are relative to their own string, so they shift by the old length.
        r.location += offset;
        runs_.push_back(std::move(r));
    }
    normalize();
}

void NSAttributedString::normalize() {
    std::vector<Run> merged;
    for (Run& r : runs_) {
        // An empty run survives only when it is the sole one.
        if (r.length == 0 && (!merged.empty() || runs_.size() > 1)) continue;
        if (!merged.empty() && merged.back().attributes == r.attributes) merged.back().length += r.length;
        else merged.push_back(std::move(r));
    }
    // If several runs were all empty, the first one's attributes are kept for text added later.
    if (merged.empty()) merged.push_back(Run{0, 0, runs_.empty() ? NSTextAttributes{} : runs_.front().attributes});
    runs_ = std::move(merged);
}

std::string NSAttributedString::description() const {
    std::string out;
    for (const Run& r : runs_) {
        const UIColor::RGBA c = r.attributes.color.clamped();
        char colour[96];
        std::snprintf(colour, sizeof colour, "%g %g %g %g", c.red, c.green, c.blue, c.alpha);
        out += string_.substr(r.location, r.length) + "{font " + r.attributes.font.familyName() + " " +
               std::to_string(static_cast<int>(r.attributes.font.pointSize())) + "; colour " + colour + "}";
    }
    return out;
}
