#include "support/ScreenTexts.hpp"

#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/CGDrawnText.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UISegmentedControl.hpp"
#include "platform/uikit/UITextField.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

namespace testkit {

namespace {

// A view as it stands in the window: where, how much of it shows, and how opaque.
struct Seen {
    const UIView* view;
    CGRect frame;   // in the window
    CGRect visible; // the frame cut by the window and by every ancestor that clips
    CGRect clip;    // what the window and those ancestors leave in sight
    CGRect shown;   // the frame cut by the ancestors that clip (not by the window)
    double alpha;
    std::size_t lastDescendant; // index of the last view drawn inside this one
};

// Everything an unclipped view may reach.
const CGRect kUnclipped(-1e9, -1e9, 2e9, 2e9);

void collect(const UIView& view, const CGRect& clip, const CGRect& ancestors, double alpha, std::vector<Seen>& out) {
    if (view.isHidden() || view.alpha() <= 0.01) return;
    const CGRect frame = view.frameInWindow();
    const double a = alpha * view.alpha();
    const std::size_t index = out.size();
    out.push_back({&view, frame, frame.intersection(clip), clip, frame.intersection(ancestors), a, 0});
    const CGRect inner = view.clipsToBounds() ? out[index].visible : clip;
    const CGRect innerAncestors = view.clipsToBounds() ? out[index].shown : ancestors;
    for (const auto& sub : view.subviews()) collect(*sub, inner, innerAncestors, a, out);
    out[index].lastDescendant = out.size() - 1;
}

void collect(const UIView& root, const CGRect& window, std::vector<Seen>& out) {
    collect(root, window, kUnclipped, 1, out);
}

std::string describe(const std::string& text, const CGRect& r) {
    std::ostringstream out;
    out << '"' << text << "\" at (" << std::lround(r.minX()) << ' ' << std::lround(r.minY()) << ' '
        << std::lround(r.width()) << ' ' << std::lround(r.height()) << ")";
    return out.str();
}

double distance(const UIColor::RGBA& a, const UIColor::RGBA& b) {
    return std::max({std::fabs(a.red - b.red), std::fabs(a.green - b.green), std::fabs(a.blue - b.blue)});
}

// The pixel rectangle of `r` within the picture.
struct PixelBox {
    int x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

PixelBox pixels(const UIImage& picture, const CGRect& r) {
    return {std::max(0, static_cast<int>(std::ceil(r.minX()))), std::max(0, static_cast<int>(std::ceil(r.minY()))),
            std::min(picture.pixelWidth(), static_cast<int>(std::floor(r.maxX()))),
            std::min(picture.pixelHeight(), static_cast<int>(std::floor(r.maxY())))};
}

// The colour most pixels of the box have (the ground the text stands on).
UIColor::RGBA dominantColour(const UIImage& picture, const PixelBox& box) {
    std::map<int, std::pair<int, UIColor::RGBA>> buckets;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const UIColor::RGBA p = picture.pixel(x, y);
            const int key = static_cast<int>(p.red * 31) << 10 | static_cast<int>(p.green * 31) << 5 |
                            static_cast<int>(p.blue * 31);
            auto& bucket = buckets[key];
            ++bucket.first;
            bucket.second = p;
        }
    const auto most = std::max_element(buckets.begin(), buckets.end(),
                                       [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    return most == buckets.end() ? UIColor::RGBA{0, 0, 0, 1} : most->second.second;
}

UIColor::RGBA over(const UIColor::RGBA& top, double alpha, const UIColor::RGBA& ground) {
    const double a = top.alpha * alpha;
    return {top.red * a + ground.red * (1 - a), top.green * a + ground.green * (1 - a),
            top.blue * a + ground.blue * (1 - a), 1};
}

bool covered(const std::vector<Seen>& seen, std::size_t index) {
    const CGRect r = seen[index].visible;
    const CGPoint centre{r.midX(), r.midY()};
    for (std::size_t j = seen[index].lastDescendant + 1; j < seen.size(); ++j) {
        const auto background = seen[j].view->backgroundColor();
        // An opaque view hides it; a dimming cover makes it the backdrop of what lies on top.
        if (!background || background->clamped().alpha * seen[j].alpha < 0.3) continue;
        if (seen[j].visible.contains(centre)) return true;
    }
    return false;
}

// Where a title's ink lies across its box: the columns holding pixels nearer the title's
// colour than the ground's (and, for a bright title, well away from the ground). Empty when
// nothing of the title shows. A dimmed title (a disabled button's) is measured by its own ink.
std::optional<std::pair<int, int>> inkColumns(const UIImage& picture, const PixelBox& box, const UIColor::RGBA& ink,
                                              const UIColor::RGBA& ground) {
    std::optional<std::pair<int, int>> columns;
    if (distance(ink, ground) < 0.1) return columns;
    const double away = std::min(0.25, distance(ink, ground) / 2);
    for (int x = box.x0; x < box.x1; ++x)
        for (int y = box.y0; y < box.y1; ++y) {
            const UIColor::RGBA p = picture.pixel(x, y);
            if (distance(p, ground) > away && distance(p, ink) < distance(p, ground)) {
                if (!columns) columns = std::pair{x, x};
                columns->second = x;
                break;
            }
        }
    return columns;
}

// Whether a view drawn after the one at `index` hides part of `r` (a pop-over over half a button).
bool partlyCovered(const std::vector<Seen>& seen, std::size_t index, const CGRect& r) {
    for (std::size_t j = seen[index].lastDescendant + 1; j < seen.size(); ++j) {
        const auto background = seen[j].view->backgroundColor();
        if (!background || background->clamped().alpha * seen[j].alpha < 0.3) continue;
        const CGRect common = seen[j].visible.intersection(r);
        if (!common.isNull() && common.width() > 1 && common.height() > 1) return true;
    }
    return false;
}

void checkButtonTitle(const UIButton& button, const UILabel& label, const Seen& seen, const UIImage& picture,
                      const UIColor::RGBA& ground, const UIColor::RGBA& ink, std::vector<std::string>& faults) {
    // The title's rows, two points in from the button's edges where its border runs.
    const CGRect text = label.convert(label.textRect(), nullptr).intersection(seen.visible).insetBy(2, 0);
    const CGRect rows(text.minX(), text.minY(), text.width(), text.height());
    const PixelBox box = pixels(picture, rows.intersection(button.frameInWindow().insetBy(2, 2)));
    if (box.empty()) return;
    const auto columns = inkColumns(picture, box, ink, ground);
    const std::string what = describe(label.text(), seen.frame);
    if (!columns) {
        faults.push_back(what + ": the title does not show");
        return;
    }
    const double left = columns->first - seen.frame.minX(), right = seen.frame.maxX() - columns->second - 1;
    constexpr double kSlack = 3;
    switch (label.textAlignment()) {
    case NSTextAlignment::center:
        if (std::fabs(left - right) > 2 * kSlack)
            faults.push_back(what + ": a centred title stands " + std::to_string(std::lround(left)) + " from the left, " +
                             std::to_string(std::lround(right)) + " from the right");
        break;
    case NSTextAlignment::right:
        if (right > kSlack + 2) faults.push_back(what + ": a title aligned right ends short of the right edge");
        break;
    default:
        if (left > kSlack + 2) faults.push_back(what + ": a title aligned left starts away from the left edge");
        break;
    }
}

// The contrast fault of a text in `ink` over the colour most of `box` shows, if any.
void checkContrast(const std::string& what, const UIColor::RGBA& ink, const UIColor::RGBA& ground,
                   std::vector<std::string>& faults) {
    const double contrast = contrastRatio(ink, ground);
    if (contrast >= kReadableContrast) return;
    std::ostringstream out;
    out << what << ": contrast " << std::round(contrast * 10) / 10 << ":1 against the colour around it";
    faults.push_back(out.str());
}

// The texts a text field or a segmented control draws itself (its value or placeholder,
// its segments' titles), read from what its layer recorded: glyphs of the font set and
// contrast, as for a label.
void checkDrawnTexts(const Seen& seen, const UIImage& picture, std::vector<std::string>& faults) {
    for (const CGDisplayItem* item : seen.view->layer().contents().itemsOfKind(CGDisplayItem::Kind::text)) {
        const CGTextRun& run = item->text;
        if (run.text.empty()) continue;
        const CGRect inWindow = seen.view->convert(run.transform.apply(run.rect), nullptr);
        const std::string what = describe(run.text, inWindow);
        if (const int missing = NSStringDrawing::missingGlyphCount(run.text, run.attributes); missing > 0)
            faults.push_back(what + ": " + std::to_string(missing) + " character(s) no face of the font set draws");
        const PixelBox box = pixels(picture, inWindow.intersection(seen.visible));
        if (box.empty()) continue;
        const UIColor::RGBA ground = dominantColour(picture, box);
        checkContrast(what, over(run.attributes.color.clamped(), seen.alpha, ground), ground, faults);
    }
}

// The texts a view draws itself (a kit-drawn control's: the keyboard's key names, a knob's
// value) that do not show whole: cut by the rectangle they are laid out in, by a clip of the
// drawing or by the view's own edge, or shortened by an ellipsis. Labels are measured by
// their own boxes.
void checkCutTexts(const Seen& seen, std::vector<std::string>& faults) {
    const UIView& view = *seen.view;
    for (const CGDrawnText& drawn : drawnTexts(view.layer().contents())) {
        if (drawn.run->text.empty() || drawn.ink.isNull() || drawn.showsWhole(view.bounds())) continue;
        const CGRect inWindow = view.convert(drawn.ink, nullptr);
        // A text scrolled out of sight, or behind the clip of an ancestor, is no text a person reads.
        if (inWindow.intersection(seen.visible).isNull()) continue;
        const std::string what = describe(drawn.run->text, inWindow);
        if (drawn.truncated) faults.push_back(what + ": the text is shortened to fit its box");
        else faults.push_back(what + ": the text is cut by the edge of its box");
    }
}

} // namespace

double contrastRatio(const UIColor::RGBA& a, const UIColor::RGBA& b) {
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](const UIColor::RGBA& c) {
        return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> textFaults(UIWindow& window, const UIImage& picture) {
    window.layoutIfNeeded();
    std::vector<Seen> seen;
    collect(window, window.bounds(), seen);
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto* label = dynamic_cast<const UILabel*>(seen[i].view);
        if (!label && !seen[i].visible.isEmpty() && !covered(seen, i)) checkCutTexts(seen[i], faults);
        if (dynamic_cast<const UITextField*>(seen[i].view) || dynamic_cast<const UISegmentedControl*>(seen[i].view)) {
            if (!seen[i].visible.isEmpty() && !covered(seen, i)) checkDrawnTexts(seen[i], picture, faults);
            continue;
        }
        if (!label || label->text().empty()) continue;
        // A label squeezed to nothing by its neighbours shows none of its text.
        if (seen[i].frame.width() < 1 || seen[i].frame.height() < 1) {
            if (seen[i].clip.contains(CGPoint{seen[i].frame.midX(), seen[i].frame.midY()}))
                faults.push_back(describe(label->text(), seen[i].frame) + ": the text has no room");
            continue;
        }
        if (seen[i].visible.isEmpty() || covered(seen, i)) continue;
        // A label the window's edge cuts is a fault of placement (placementFaults), not of its text.
        if (!window.bounds().insetBy(-0.5, -0.5).contains(seen[i].frame)) continue;
        const std::string what = describe(label->text(), seen[i].frame);
        if (!label->textFits()) faults.push_back(what + ": the text does not fit its box");
        if (const int missing = NSStringDrawing::missingGlyphCount(label->text(), NSTextAttributes{label->fittedFont()});
            missing > 0)
            faults.push_back(what + ": " + std::to_string(missing) + " character(s) no face of the font set draws");
        const PixelBox box = pixels(picture, label->convert(label->textRect(), nullptr).intersection(seen[i].visible));
        if (box.empty()) continue;
        const UIColor::RGBA ground = dominantColour(picture, box);
        const UIColor::RGBA ink = over(label->textColor().clamped(), seen[i].alpha, ground);
        const auto button = seen[i].view->superview();
        const auto* b = dynamic_cast<const UIButton*>(button.get());
        const bool title = b && b->titleLabel().get() == label;
        if (!title) checkContrast(what, ink, ground, faults);
        // Where a title lies is told by its ink, which a view over part of it cuts short.
        if (title && !partlyCovered(seen, i, seen[i].visible))
            checkButtonTitle(*b, *label, seen[i], picture, ground, ink, faults);
    }
    return faults;
}

namespace {

std::string name(const Seen& s) {
    if (const auto* label = dynamic_cast<const UILabel*>(s.view)) return describe(label->text(), s.frame);
    if (const auto* button = dynamic_cast<const UIButton*>(s.view))
        return describe("button " + button->currentTitle().value_or(""), s.frame);
    return describe(dynamic_cast<const UIImageView*>(s.view) ? "image" : "view", s.frame);
}

// A view that shows (not hidden, nor under a view drawn later) and reaches past the edge of
// `area` where no clipping ancestor (a scroll view, a box) cuts it off.
bool reachesOutside(const CGRect& area, const std::vector<Seen>& seen, std::size_t i) {
    const Seen& s = seen[i];
    if (s.frame.isEmpty() || s.shown.isNull() || s.shown.isEmpty() || covered(seen, i)) return false;
    return !area.insetBy(-0.5, -0.5).contains(s.shown);
}

std::vector<std::string> outsideFaults(UIWindow& window, const UIView& root, const CGRect& area,
                                       const std::string& where, const UIView* leftOut) {
    window.layoutIfNeeded();
    std::vector<Seen> seen;
    collect(root, area, seen);
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].view == leftOut) {
            i = seen[i].lastDescendant;
            continue;
        }
        if (reachesOutside(area, seen, i)) faults.push_back(name(seen[i]) + ": reaches outside " + where);
    }
    return faults;
}

std::vector<std::string> placementFaults(UIWindow& window, const UIView& root, const CGRect& area,
                                         const std::string& where, const UIView* leftOut) {
    std::vector<std::string> faults = outsideFaults(window, root, area, where, leftOut);
    std::vector<Seen> seen;
    collect(root, area, seen);
    std::vector<std::size_t> elements;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& s = seen[i];
        if (s.view == leftOut) {
            i = s.lastDescendant;
            continue;
        }
        if (s.frame.isEmpty() || covered(seen, i)) continue;
        const auto* button = dynamic_cast<const UIButton*>(s.view);
        if (button && button->currentTitle().value_or("").empty() && !button->image(button->state())) continue;
        const bool element = dynamic_cast<const UIButton*>(s.view) ||
                             (dynamic_cast<const UILabel*>(s.view) && !static_cast<const UILabel*>(s.view)->text().empty()) ||
                             dynamic_cast<const UIImageView*>(s.view);
        if (element && !dynamic_cast<const UIButton*>(s.view->superview().get())) elements.push_back(i);
    }
    // What of an element shows: a label's text, where its alignment puts it in its box (which
    // may reach past it); anything else its frame.
    const auto inSight = [&](const Seen& s) {
        const auto* label = dynamic_cast<const UILabel*>(s.view);
        if (!label || label->numberOfLines() != 1) return s.visible;
        const CGRect rows = label->textRect();
        const CGFloat width = std::min(
            rows.width(), std::ceil(NSStringDrawing::size(label->text(), NSTextAttributes{label->fittedFont()}).width));
        CGFloat x = rows.minX();
        if (label->textAlignment() == NSTextAlignment::center) x = rows.midX() - width / 2;
        else if (label->textAlignment() == NSTextAlignment::right) x = rows.maxX() - width;
        return label->convert(CGRect(x, rows.minY(), width, rows.height()), nullptr).intersection(s.visible);
    };
    // Image views stacked in one parent at one frame draw one picture (a knob's face over its ground).
    const auto layered = [](const Seen& a, const Seen& b) {
        return dynamic_cast<const UIImageView*>(a.view) && dynamic_cast<const UIImageView*>(b.view) &&
               a.view->superview() == b.view->superview() && a.frame.origin == b.frame.origin &&
               a.frame.size == b.frame.size;
    };
    for (std::size_t a = 0; a < elements.size(); ++a)
        for (std::size_t b = a + 1; b < elements.size(); ++b) {
            const Seen& first = seen[elements[a]];
            const Seen& second = seen[elements[b]];
            if (elements[b] <= first.lastDescendant || layered(first, second)) continue; // one inside the other
            const CGRect one = inSight(first), other = inSight(second);
            if (one.isNull() || other.isNull()) continue;
            const CGRect common = one.intersection(other);
            if (!common.isNull() && common.width() > 1 && common.height() > 1)
                faults.push_back(name(first) + " and " + name(second) + " overlap");
        }
    return faults;
}

} // namespace

std::vector<std::string> outsideFaults(UIWindow& window, const UIView& root, const UIView* leftOut) {
    return outsideFaults(window, root, window.bounds(), "the window", leftOut);
}

std::vector<std::string> placementFaults(UIWindow& window, const UIView& root, const UIView* leftOut) {
    return placementFaults(window, root, window.bounds(), "the window", leftOut);
}

std::vector<std::string> placementFaults(UIWindow& window, const UIView& root, const CGRect& area) {
    return placementFaults(window, root, area, "its area", nullptr);
}

std::string faultList(const std::vector<std::string>& faults) {
    std::string text;
    for (const auto& f : faults) text += "\n  " + f;
    return text;
}

} // namespace testkit
