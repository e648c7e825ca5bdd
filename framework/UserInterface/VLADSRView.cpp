/*
 * Draws the envelope and turns drags on it into new durations and a new sustain level. Drawing and
 * touch handling depend on each other: `drawEnvelope` rebuilds the three touch areas from the
 * current values, `touchesBegan` tests the finger against them, and `touchesMoved` changes the
 * values and asks for a redraw, which moves the areas again. A view that has not been drawn yet
 * therefore has nothing to drag. The area chosen at the start of a touch stays chosen for the
 * whole drag, even when the finger leaves it.
 */
#include "framework/UserInterface/VLADSRView.hpp"

#include "framework/UserInterface/VLKitArchive.hpp"
#include "framework/UserInterface/VLStylist.hpp"
#include "platform/uikit/CGContext.hpp"

#include <algorithm>

std::shared_ptr<VLADSRView> VLADSRView::create(Callback callback) {
    platform::uikitRequireMainThread("VLADSRView::create");
    auto view = platform::makeUIObject<VLADSRView>();
    view->callback_ = std::move(callback);
    view->initWithFrame(CGRect(0, 0, 440, 150));
    view->setBackgroundColor(UIColor::clear());
    return view;
}

// A known key ends here with the result of its conversion; other keys go to the base view.
bool VLADSRView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "attackDuration") return platform::archivedNumber(value, attackDuration_);
    if (key == "decayDuration") return platform::archivedNumber(value, decayDuration_);
    if (key == "sustainLevel") return platform::archivedNumber(value, sustainLevel_);
    if (key == "releaseDuration") return platform::archivedNumber(value, releaseDuration_);
    if (key == "attackColor") return vlkit::archivedColor(value, attackColor_);
    if (key == "decayColor") return vlkit::archivedColor(value, decayColor_);
    if (key == "sustainColor") return vlkit::archivedColor(value, sustainColor_);
    if (key == "releaseColor") return vlkit::archivedColor(value, releaseColor_);
    if (key == "bgColor") return vlkit::archivedColor(value, bgColor_);
    if (key == "curveStrokeWidth") return platform::archivedNumber(value, curveStrokeWidth_);
    if (key == "curveColor") return vlkit::archivedColor(value, curveColor_);
    return UIView::setArchivedValue(key, value);
}

void VLADSRView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (!touches.empty()) {
        const CGPoint p = touches.front()->location(this);
        // A touch outside every area drags nothing, rather than the previous drag's area.
        currentDragArea_.clear();
        // The tests are not exclusive and the last match wins. On an edge shared by two areas,
        // attack or release therefore takes precedence over decay-sustain.
        if (decaySustainTouchAreaPath_.contains(p)) currentDragArea_ = "ds";
        if (attackTouchAreaPath_.contains(p)) currentDragArea_ = "a";
        if (releaseTouchAreaPath_.contains(p)) currentDragArea_ = "r";
        lastPoint_ = p;
    }
    setNeedsDisplay();
}

void VLADSRView::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    if (!touches.empty()) {
        const CGPoint p = touches.front()->location(this);
        const double dx = p.x - lastPoint_.x, dy = p.y - lastPoint_.y;
        if (currentDragArea_ == "ds") {
            // One point of travel is worth 0.001. View y grows downwards, so dragging up by 50
            // points raises the level by 0.05, and dragging right by 50 lengthens the decay by
            // 0.05 s.
            sustainLevel_ -= dy / 1000;
            decayDuration_ += dx / 1000;
        } else if (currentDragArea_ == "a") {
            // Right and up both lengthen the time: 30 points right and 20 up add 0.05 s. The
            // release area works the same way.
            attackDuration_ += dx / 1000;
            attackDuration_ -= dy / 1000;
        } else if (currentDragArea_ == "r") {
            releaseDuration_ += dx / 1000;
            releaseDuration_ -= dy / 1000;
        }
        // All four values are brought into range before the callback sees them, including those
        // not being dragged.
        attackDuration_ = std::max(attackDuration_, 0.0);
        decayDuration_ = std::max(decayDuration_, 0.0);
        releaseDuration_ = std::max(releaseDuration_, 0.0);
        sustainLevel_ = std::clamp(sustainLevel_, 0.0, 1.0);
        if (callback_) callback_(attackDuration_, decayDuration_, sustainLevel_, releaseDuration_);
        // The next step is measured from here even if a value has hit its limit, so reversing the
        // drag takes effect at once.
        lastPoint_ = p;
    }
    setNeedsDisplay();
}

void VLADSRView::draw(const CGRect& rect) {
    drawEnvelope(rect.size.width, rect.size.height, attackDuration_ * 1000, decayDuration_ * 1000,
                 releaseDuration_ * 1000, 1 - sustainLevel_, 0.75);
}

namespace {

// Fills `path` with `color` in a saved graphics state.
void fillArea(CGContext& context, const UIBezierPath& path, const UIColor& color) {
    // Saving and restoring the state keeps the fill colour from leaking into later drawing.
    context.saveGState();
    context.setFillColor(color);
    path.fill();
    context.restoreGState();
}

UIBezierPath polygon(std::initializer_list<CGPoint> points) {
    UIBezierPath path;
    bool first = true;
    for (CGPoint p : points) {
        if (first) path.move(p);
        else path.addLine(p);
        first = false;
    }
    path.close();
    return path;
}

} // namespace

void VLADSRView::drawEnvelope(CGFloat w, CGFloat h, double attackMs, double decayMs, double releaseMs,
                              double invertedSustain, double maxADFraction) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a context the touch areas keep the shapes of the previous drawing.
    if (!context) return;
    const double attack = attackMs / 1000, decay = decayMs / 1000, release = releaseMs / 1000;
    const CGFloat scale = 0.65 * w;
    const CGFloat margin = 30;  // lets an attack of 0 still be touched
    const CGFloat top = 10;
    // One second spans 65 % of the width. At width 440 that is 286 points, so an attack of 0.1 s
    // puts the peak at 30 + 28.6 = 58.6. With a fraction of 0.75 the peak stops at 30 + 214.5 =
    // 244.5, however long the attack.
    const CGFloat peakX = margin + std::min(attack * scale, maxADFraction * scale);
    // Attack and decay share one cap, so a long attack leaves the decay segment no width. The
    // outer maximum keeps the decay from running backwards if a negative duration was set.
    const CGFloat sustainX = std::max(peakX, margin + std::min((attack + decay) * scale, maxADFraction * scale));
    const CGFloat releaseX = margin + scale;
    const CGFloat endX = releaseX + release * scale;
    const CGFloat releaseAreaRight = std::min(endX, w);
    // Maps the inverted level onto the space below the top margin: at height 150, level 1 gives
    // 10, level 0.5 gives 80 and level 0 gives 150.
    const CGFloat sustainY = invertedSustain * (h - top) + top;

    attackTouchAreaPath_ = polygon({{0, h}, {peakX, h}, {peakX, top}, {0, top}});
    fillArea(*context, attackTouchAreaPath_, bgColor_);
    decaySustainTouchAreaPath_ = polygon({{peakX, h}, {releaseX, h}, {releaseX, top}, {peakX, top}});
    fillArea(*context, decaySustainTouchAreaPath_, bgColor_);
    // The bottom edge always reaches the right side of the view, while the top edge follows the
    // release time. Even a release of 0 leaves a triangle to touch.
    releaseTouchAreaPath_ = polygon({{releaseX, h}, {w, h}, {releaseAreaRight, top}, {releaseX, top}});
    fillArea(*context, releaseTouchAreaPath_, bgColor_);

    UIBezierPath releaseSegment;
    releaseSegment.move({releaseX, h});
    releaseSegment.addLine({endX, h});
    // This edge is the outline's release curve run backwards, with the same control points in
    // reverse order, so fill and outline coincide. The decay and attack segments do the same;
    // change a curve in both places.
    releaseSegment.addCurve({releaseX, sustainY}, {releaseX, h}, {releaseX, sustainY});
    releaseSegment.addLine({releaseX, h});
    releaseSegment.close();
    fillArea(*context, releaseSegment, releaseColor_);

    fillArea(*context, polygon({{sustainX, h}, {releaseX, h}, {releaseX, sustainY}, {sustainX, sustainY}}),
             sustainColor_);

    UIBezierPath decaySegment;
    decaySegment.move({peakX, h});
    decaySegment.addLine({sustainX, h});
    decaySegment.addLine({sustainX, sustainY});
    decaySegment.addCurve({peakX, top}, {peakX, sustainY}, {peakX, top});
    decaySegment.close();
    fillArea(*context, decaySegment, decayColor_);

    UIBezierPath attackSegment;
    attackSegment.move({margin, h});
    attackSegment.addLine({peakX, h});
    attackSegment.addLine({peakX, top});
    attackSegment.addCurve({margin, h}, {margin, top}, {margin, h});
    attackSegment.close();
    fillArea(*context, attackSegment, attackColor_);

    // Stroked last, so that no segment covers the line.
    UIBezierPath outline;
    outline.move({margin, h});
    outline.addCurve({peakX, top}, {margin, h}, {margin, top});
    outline.addCurve({sustainX, sustainY}, {peakX, top}, {peakX, sustainY});
    outline.addLine({releaseX, sustainY});
    outline.addCurve({endX, h}, {releaseX, sustainY}, {releaseX, h});
    context->saveGState();
    context->setStrokeColor(curveColor_);
    outline.lineWidth = curveStrokeWidth_;
    outline.stroke();
    context->restoreGState();
}
