/*
 * Draws a knob from its normalised position and turns touches back into that position. Drawing
 * places the body, the indicator line and the ring of dots with one shared angle function, so they
 * agree on where a value lies. It also records the body's centre, which the touch code measures
 * from, so a draw has to come before touches can be read correctly. Touch handling uses an angle
 * mapping of its own, then passes the position through the taper into the range and reports the
 * result.
 */
#include "framework/UserInterface/VLRotaryKnob.hpp"

#include "framework/Common/Internals/Taper.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "framework/UserInterface/VLKitDrawing.hpp"
#include "platform/uikit/NSStringFormat.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// With y pointing down, growing angles run clockwise on screen: a quarter turn, pi / 2, lies
// straight below the centre.
CGPoint onCircle(CGPoint center, CGFloat radius, double angle) {
    return {center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
}

// The angle of a normalised position: 135 degrees at 0, 270 at 0.5, 45 at 1 (y down).
double valueAngle(double position) { return (1.5 * position + 0.75) * kPi; }

} // namespace

std::shared_ptr<VLRotaryKnob> VLRotaryKnob::create(const std::string& property, double value,
                                                   ClosedRange<double> range, double taper, const std::string& format,
                                                   const UIColor& color, const CGRect& frame, Callback callback) {
    // The lambda holds the colour by reference, so it has to run before create returns. It
    // replaces the stylist colour that the field initialiser took.
    return makeControl<VLRotaryKnob>(property, value, range, taper, format, frame, std::move(callback),
                           [&color](VLRotaryKnob& made) { made.knobColor_ = color; });
}

bool VLRotaryKnob::initWithCoder(const NSCoder& coder) {
    if (!VLPropertyControl::initWithCoder(coder)) return false;
    prepareArchivedControl();
    return true;
}

// The knob's own keys are tried first and the rest go to the base class. The body style has no key
// here, so an archived knob stays a nine-sided polygon until setKnobStyle is called.
bool VLRotaryKnob::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "bgColor") return vlkit::archivedColor(value, bgColor_);
    if (key == "knobBorderColor") return vlkit::archivedColor(value, knobBorderColor_);
    if (key == "indicatorColor") return vlkit::archivedColor(value, indicatorColor_);
    if (key == "knobColor") return vlkit::archivedColor(value, knobColor_);
    if (key == "textColor") return vlkit::archivedColor(value, textColor_);
    if (key == "bubbleTextColor") return vlkit::archivedColor(value, bubbleTextColor_);
    if (key == "bubbleFontSize") return platform::archivedNumber(value, bubbleFontSize_);
    if (key == "knobBorderWidth") return platform::archivedNumber(value, knobBorderWidth_);
    if (key == "valueBubbleBorderWidth") return platform::archivedNumber(value, valueBubbleBorderWidth_);
    if (key == "numberOfIndicatorPoints") return platform::archivedNumber(value, numberOfIndicatorPoints_);
    return VLPropertyControl::setArchivedValue(key, value);
}

UIColor VLRotaryKnob::indicatorColorForTheme() const {
    return indicatorColor_.value_or(VLStylist::sharedInstance().themeGrey(1, 0.3));
}

UIColor VLRotaryKnob::knobBorderColorForTheme() const {
    return knobBorderColor_.value_or(VLStylist::sharedInstance().themeGrey(1, 0.2));
}

UIColor VLRotaryKnob::textColorForTheme() const {
    return textColor_.value_or(VLStylist::sharedInstance().themeGrey(1, 0.3));
}

void VLRotaryKnob::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    const CGPoint p = touches.front()->location(this);
    if (p.x == lastTouch().x) return;
    // The angle is measured clockwise from straight down, negative on the right half. A touch
    // directly left gives 90 and position (90 - 75) / 110 * 0.5 = 0.07, straight up gives 0.5, and
    // directly right gives -90 and 90 * 0.5 / 105 + 0.5 = 0.93.
    const double angle = std::atan2(-(p.x - knobCenter_.x), p.y - knobCenter_.y) * 180 / kPi;
    const double position = angle < 0 ? (angle + 180) * 0.5 / 105 + 0.5 : (angle - 75) / 110 * 0.5;
    setVal(position);
    // The sector below the centre maps outside 0...1; the position is limited first so
    // that a taper other than 1 maps it to an end of the range as a linear one does.
    setValue(denormalized(std::clamp(position, 0.0, 1.0), range(), taper()));
    // Reads the value back from the control, so the callback gets what was stored.
    callback()(value());
    setLastTouch(p);
}

UIBezierPath VLRotaryKnob::bodyPath(CGPoint center, CGFloat radius, double position) const {
    const CGRect square(center.x - radius, center.y - radius, 2 * radius, 2 * radius);
    // A corner radius of half the side makes the square a circle, for which the position plays no
    // part.
    if (knobStyle_.kind == VLRotaryKnobStyle::Kind::round) return UIBezierPath::roundedRect(square, radius);
    const int sides = knobStyle_.numberOfSides;
    // Fewer than three sides cannot enclose an area, so a plain square that does not turn stands
    // in.
    if (sides < 3) return UIBezierPath::rect(square);
    const double theta = valueAngle(position);
    const double q = knobStyle_.curvature;
    // Distance of each edge's control point from the centre, in radii, held between 0.5 and 1.5.
    // With nine sides the middle of a straight edge lies at cos 20° = 0.94, so a curvature above
    // about -0.12 bulges outward and one below it bends inward; exactly 0 is drawn straight.
    const double reach = 1 + 0.5 * std::clamp(q, -1.0, 1.0);
    UIBezierPath path;
    path.move(onCircle(center, radius, theta));
    // Corner 0 is the starting point; each corner from 1 to n is reached from the last.
    for (int i = 1; i <= sides; ++i) {
        const CGPoint corner = onCircle(center, radius, theta + 2 * kPi * i / sides);
        if (q == 0) path.addLine(corner);
        else path.addQuadCurve(corner, onCircle(center, radius * reach, theta + 2 * kPi * (i - 0.5) / sides));
    }
    path.close();
    return path;
}

void VLRotaryKnob::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    const CGFloat w = frame().size.width, h = frame().size.height;
    const CGRect whole(0, 0, w, h);

    // Caption across the full width at the bottom.
    NSTextAttributes caption;
    caption.font = UIFont::boldSystemFont(fontSize());
    caption.color = textColorForTheme();
    caption.alignment = NSTextAlignment::center;
    const CGFloat captionHeight = vlkit::measuredText(property(), w, caption).height;
    vlkit::drawTextClipped(*context, property(), CGRect(0, h - captionHeight, w, captionHeight), whole, caption);

    // Body, in the square at (30, 30) at the top left.
    const CGFloat diameter = std::min(w, h) - 60;
    const CGFloat radius = diameter / 2;
    knobCenter_ = CGPoint{radius + 30, radius + 30};
    const double theta = valueAngle(val());
    UIBezierPath body = bodyPath(knobCenter_, radius, val());
    body.lineWidth = knobBorderWidth_;
    context->setStrokeColor(knobBorderColorForTheme());
    // The stroke straddles the outline and the fill comes after it, so with an opaque knob colour
    // just the outer half of the border shows, 4 of the default 8 points.
    body.stroke();
    context->setFillColor(knobColor_);
    body.fill();

    // Indicator line from a fifth of the diameter out to the rim.
    UIBezierPath indicator;
    indicator.move(onCircle(knobCenter_, diameter / 5, theta));
    indicator.addLine(onCircle(knobCenter_, radius, theta));
    indicator.lineWidth = knobBorderWidth_ / 2;
    context->setStrokeColor(indicatorColorForTheme());
    indicator.stroke();

    // Ring of dots, lit up to the value.
    if (numberOfIndicatorPoints_ >= 2) {
        for (int k = 0; k < numberOfIndicatorPoints_; ++k) {
            const double t = static_cast<double>(k) / (numberOfIndicatorPoints_ - 1);
            const CGPoint dot = onCircle(knobCenter_, radius + 18, valueAngle(t));
            // The first dot has t = 0 and would pass t <= val() even at the minimum, so the val()
            // > 0 test keeps the whole ring dim there. With eleven dots, a position of 0.5 lights
            // six.
            const bool lit = val() > 0 && t <= val();
            context->setFillColor(lit ? knobColor_ : knobColor_.withAlphaComponent(0.2));
            UIBezierPath::ovalIn(CGRect(dot.x - 3, dot.y - 3, 6, 6)).fill();
        }
    }

    if (!isDragging()) return;
    const std::string text = stringWithFormat(format(), value());
    NSTextAttributes bubbleText;
    bubbleText.font = UIFont::boldSystemFont(bubbleFontSize_);
    bubbleText.color = bubbleTextColor_.value_or(caption.color);
    bubbleText.alignment = NSTextAlignment::center;
    const CGFloat b = valueBubbleBorderWidth_;
    vlkit::ValueBubble bubble(text, bubbleText, lastTouch().x, bounds().size.width, b);
    // Lifts the bubble clear of the finger but not above the view's top edge, where it would be
    // clipped. For a box 20 high and a border of 1, a finger at y = 100 puts it at 39 and one at y
    // = 50 puts it at 0.
    bubble.box.origin.y = std::max(0.0, lastTouch().y - 3 * bubble.box.size.height - b);
    bubble.draw(*context, text, bubbleText, knobColor_, knobBorderColorForTheme(), b, whole);
}
