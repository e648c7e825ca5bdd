/*
 * Measures the texts of a recording without drawing them. drawnTexts walks the items once, keeping
 * the clip box that save, restore and clip leave in force, and hands each text with that box to
 * measure, which lays the run out with Pango. showsWhole then judges the stored result. The
 * results point at runs inside the list, so the list must outlive them unchanged.
 */
#include "platform/uikit/CGDrawnText.hpp"

#include "platform/uikit/PangoText.hpp"

#include <pango/pango.h>

namespace {

// Everything an unclipped recording may reach.
const CGRect kUnclipped(-1e9, -1e9, 2e9, 2e9);

// Half a point of slack: anti-aliased ink spills into the next pixel.
constexpr CGFloat kSlack = 0.5;

// A null `inner` has no ink that could stick out, so it passes even against a null `outer`.
bool within(const CGRect& inner, const CGRect& outer) {
    return inner.isNull() || outer.insetBy(-kSlack, -kSlack).contains(inner);
}

CGDrawnText measure(const CGTextRun& run, const CGRect& clip) {
    CGDrawnText drawn;
    drawn.run = &run;
    drawn.clip = clip;
    const auto layout = run.attributed ? platform::makeTextLayout(*run.attributed, run.rect.width())
                                       : platform::makeTextLayout(run.text, run.attributes, run.rect.width());
    drawn.truncated = pango_layout_is_ellipsized(layout.get());
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout.get(), &ink, nullptr);
    if (ink.width <= 0 || ink.height <= 0) {
        drawn.ink = CGRect::null();
        return drawn;
    }
    const CGFloat dx = platform::alignedOffset(layout.get(), run.rect.width());
    // Still in the run's own space, as run.rect is, so the two are compared before the transform:
    // a rectangle at x 10, an offset of 20 and ink at 1 put the left edge at 31.
    const CGRect local(run.rect.minX() + dx + ink.x, run.rect.minY() + ink.y, ink.width, ink.height);
    drawn.insideRect = within(local, run.rect);
    drawn.ink = run.transform.apply(local);
    return drawn;
}

} // namespace

bool CGDrawnText::showsWhole(const CGRect& bounds) const {
    return !truncated && insideRect && within(ink, clip) && within(ink, bounds);
}

std::vector<CGDrawnText> drawnTexts(const CGDisplayList& list) {
    std::vector<CGDrawnText> out;
    std::vector<CGRect> saved;
    CGRect clip = kUnclipped;
    for (const CGDisplayItem& item : list.items()) {
        switch (item.kind) {
        case CGDisplayItem::Kind::save: saved.push_back(clip); break;
        case CGDisplayItem::Kind::restore:
            // A restore without a save leaves the clip alone.
            if (!saved.empty()) {
                clip = saved.back();
                saved.pop_back();
            }
            break;
        // A clip can only shrink the box; once null, it stays null until a restore.
        case CGDisplayItem::Kind::clip: clip = clip.intersection(item.path.boundingBox()); break;
        case CGDisplayItem::Kind::text: out.push_back(measure(item.text, clip)); break;
        default: break;
        }
    }
    return out;
}
