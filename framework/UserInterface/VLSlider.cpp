/*
 * Maps a horizontal touch to a normalised position, that position through the taper to a value,
 * and draws both. Each draw works out the track height first, and later touches reuse it because a
 * round indicator is as wide as the track is high. Track, fill, indicator and texts go into the
 * view's own context, while the drag bubble lives in a separate layer that is created on first
 * need and then shown or hidden by later draws. The dragging flag decides whether the bubble
 * appears, so its state has to be settled before the drawing code returns early.
 */
#include "framework/UserInterface/VLSlider.hpp"

#include "framework/Common/Internals/Taper.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "framework/UserInterface/VLKitDrawing.hpp"
#include "platform/uikit/NSStringFormat.hpp"
#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UIBezierPath.hpp"

#include <algorithm>

namespace {

// A layer whose content is drawn by a painter the owner sets.
class PaintedLayer : public CALayer {
public:
    // Runs whenever the layer is displayed, which can be after the code that set it has returned,
    // so it must own what it uses.
    std::function<void(CGContext&)> painter;
    void drawInContext(CGContext& context) override {
        if (painter) painter(context);
    }
};

} // namespace

std::shared_ptr<VLSlider> VLSlider::create(const std::string& property, double value, ClosedRange<double> range,
                                           double taper, const std::string& format, const UIColor& color,
                                           const CGRect& frame, Callback callback) {
    return makeControl<VLSlider>(property, value, range, taper, format, frame, std::move(callback),
                           [&color](VLSlider& made) { made.color_ = color; });
}

bool VLSlider::initWithCoder(const NSCoder& coder) {
    if (!VLPropertyControl::initWithCoder(coder)) return false;
    prepareArchivedControl();
    return true;
}

// The indicator style has no key here, so an archived slider keeps the tab until setSliderStyle is
// called.
bool VLSlider::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "bgColor") return vlkit::archivedColor(value, bgColor_);
    if (key == "sliderBorderColor") return vlkit::archivedColor(value, sliderBorderColor_);
    if (key == "indicatorBorderColor") return vlkit::archivedColor(value, indicatorBorderColor_);
    if (key == "color") return vlkit::archivedColor(value, color_);
    if (key == "textColor") return vlkit::archivedColor(value, textColor_);
    if (key == "bubbleFontSize") return platform::archivedNumber(value, bubbleFontSize_);
    if (key == "onlyIntegers") return platform::archivedNumber(value, onlyIntegers_);
    if (key == "sliderBorderWidth") return platform::archivedNumber(value, sliderBorderWidth_);
    if (key == "showsValueBubble") return platform::archivedNumber(value, showsValueBubble_);
    if (key == "valueBubbleBorderWidth") return platform::archivedNumber(value, valueBubbleBorderWidth_);
    return VLPropertyControl::setArchivedValue(key, value);
}

void VLSlider::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    VLPropertyControl::touchesBegan(touches, event);
    // The action must hold a callable, as the default empty lambda does: calling an empty
    // std::function throws std::bad_function_call. The same holds for the ended and cancelled
    // actions.
    touchBeganCallback_();
}

void VLSlider::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (!touches.empty()) {
        const CGPoint p = touches.front()->location(this);
        setLastTouch(p);
        const CGFloat w = bounds().size.width;
        // For the default tab and border this is (20 + 3) / 2 = 11.5. In a view 211.5 wide, a
        // touch at x = 111.5 then gives 100 / 200 = 0.5. A round indicator's width comes from the
        // latest draw and is 0 before the first.
        const CGFloat half = (indicatorWidth() + sliderBorderWidth_) / 2;
        // The divisor is the width less one half span, so the value reaches 1 only at
        // the right edge of the view while the indicator stops a half span before it.
        setVal((p.x - half) / (w - half));
        // Touches left of the first half span or beyond the view fall outside 0...1, so the
        // position is limited before the taper sees it.
        setVal(std::clamp(val(), 0.0, 1.0));
        setValue(denormalized(val(), range(), taper()));
        callback()(value());
    }
    VLPropertyControl::touchesMoved(touches, event);
}

void VLSlider::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    // An empty set leaves the drag state alone, yet the owner is still told.
    if (!touches.empty()) {
        setIsDragging(false);
        setNeedsDisplay();
    }
    touchEndedCallback_();
}

// Kept on purpose: a cancellation only tells the owner, it does not end the drag, so
// the slider keeps drawing its dragging state until a later touch ends.
void VLSlider::touchesCancelled(const UITouchSet&, const UIEvent*) { touchCancelledCallback_(); }

void VLSlider::draw(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    // The fill is translucent, so without clearing, the previous drawing would show through it. A
    // direct call to drawFlatSlider does not clear.
    context->clear(rect);
    drawFlatSlider(val(), 0, property(), stringWithFormat(format(), value()));
}

void VLSlider::drawFlatSlider(double v, double, const std::string& name, const std::string& valueText) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    const VLStylist& stylist = VLStylist::sharedInstance();
    const CGFloat w = frame().size.width, h = frame().size.height;
    const CGFloat b = sliderBorderWidth_;
    const UIColor text = textColor_.value_or(stylist.themeGrey(1, 0.3));
    const UIColor indicatorOutline = indicatorBorderColor_.value_or(stylist.themeGrey(1, 0.3));

    NSTextAttributes caption;
    caption.font = labelFont();
    caption.color = text;
    caption.alignment = NSTextAlignment::left;
    const CGFloat nameHeight = vlkit::measuredText(name, w, caption).height;

    context->saveGState();
    // Must be set before indicatorWidth() is called, which reads it for the round style. A view 60
    // high with a 15 point caption leaves a track of 35: a round indicator is then 35 wide with
    // radius 17.5, a tab 20 wide with radius 5.
    sliderHeight_ = h - nameHeight - 10;
    const CGFloat sh = sliderHeight_;
    const CGFloat iw = indicatorWidth();
    const CGFloat radius = sliderStyle_ == VLSliderStyle::tabIndicator ? iw / 4 : iw / 2;
    const CGRect band(radius, 2 * b, w - 2 * radius, h - 4 * b);
    vlkit::drawTextClipped(*context, name, CGRect(band.origin.x, band.origin.y + sh, band.size.width, nameHeight),
                           band, caption);
    context->restoreGState();

    const CGFloat half = (iw + b) / 2;
    // Keeps the indicator and its border inside the view at both ends. With a width of 211.5 and
    // the default tab, the centre runs from 11.5 to 200 and sits at 105.75 for 0.5.
    const CGFloat ix = v < 0 ? half : v >= 1 ? w - half : half + (w - 2 * half) * v;

    // Track, value fill over it, then the track's outline over the fill.
    UIBezierPath track = UIBezierPath::roundedRect(CGRect(b / 2, 1.5 * b, w - b, sh), radius);
    context->setFillColor(bgColor_.value_or(stylist.themeGrey(0.7, 0.3)));
    track.fill();
    // Past the first indicator width the fill's right end lies under the indicator, so just the
    // left corners need rounding.
    const unsigned corners = ix < iw ? UIRectCornerAllCorners : (UIRectCornerTopLeft | UIRectCornerBottomLeft);
    // From there on the fill ends at the outer edge of the indicator's border: for a centre at
    // 105.75, 1.5 + 10 + 105.75 = 117.25. Nearer the left end its width stays at one and a half
    // indicator widths, 30 for the tab.
    UIBezierPath fill = UIBezierPath::roundedRect(CGRect(b / 2, 1.5 * b, iw / 2 + std::max(ix, iw), sh - b), corners,
                                                  CGSize{radius, radius});
    context->setFillColor(color_.withAlphaComponent(0.6));
    fill.fill();
    track.lineWidth = b;
    context->setStrokeColor(sliderBorderColor_.value_or(stylist.themeGrey(0.9, 0.2)));
    track.stroke();

    UIBezierPath indicator = UIBezierPath::roundedRect(CGRect(ix - iw / 2, b, iw, sh), radius);
    context->setFillColor(color_);
    indicator.fill();
    indicator.lineWidth = b;
    context->setStrokeColor(indicatorOutline);
    indicator.stroke();

    // Has to precede the returns below: the layer keeps its content between draws, so a finished
    // drag would otherwise leave its bubble on screen.
    if (bubbleLayer_ && !(showsValueBubble_ && isDragging())) bubbleLayer_->setHidden(true);
    if (!showsValueBubble_) {
        NSTextAttributes valueAttributes = caption;
        valueAttributes.font = valueFont();
        valueAttributes.alignment = NSTextAlignment::right;
        const CGFloat valueHeight = vlkit::measuredText(valueText, band.size.width, valueAttributes).height;
        vlkit::drawTextClipped(*context, valueText,
                               CGRect(band.origin.x, band.origin.y + sh, band.size.width, valueHeight), band,
                               valueAttributes);
        return;
    }
    if (!isDragging()) return;
    NSTextAttributes bubbleText = caption;
    bubbleText.font = bubbleFont();
    bubbleText.alignment = NSTextAlignment::center;
    const CGFloat vb = valueBubbleBorderWidth_;
    vlkit::ValueBubble bubble(valueText, bubbleText, ix, bounds().size.width, vb);
    // Negative for usual sizes, hence above the view: a border of 3 and text 15 high give -22.
    bubble.box.origin.y = b - bubble.text.height - 10;
    // The bubble stands above the track, outside the slider's bounds, which clip the slider's
    // own drawing: it is drawn in a layer of its own over the slider, with its text whole.
    if (!bubbleLayer_) {
        bubbleLayer_ = CALayer::create<PaintedLayer>();
        layer().addSublayer(bubbleLayer_);
    }
    // Taken while the box is still in the slider's coordinates, and widened by the border on each
    // side. The box is then moved to (vb, vb), its place inside the layer, before the painter
    // copies it.
    const CGRect frame = bubble.box.insetBy(-vb, -vb);
    bubble.box.origin = CGPoint{vb, vb};
    // The cast holds because this function alone assigns the layer, as a PaintedLayer. Everything
    // is captured by value, since the painter outlives these locals.
    static_cast<PaintedLayer&>(*bubbleLayer_).painter = [bubble, valueText, bubbleText, fill = color_,
                                                         outline = indicatorOutline, vb](CGContext& c) {
        bubble.draw(c, valueText, bubbleText, fill, outline, vb, bubble.box);
    };
    bubbleLayer_->setFrame(frame);
    bubbleLayer_->setHidden(false);
    // A new painter does not by itself refresh the layer's stored content, so each drag step asks
    // for a repaint.
    bubbleLayer_->setNeedsDisplay();
}
