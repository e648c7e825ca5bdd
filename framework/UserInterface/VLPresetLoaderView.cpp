/*
 * Draws a preset bar and turns touches on its arrows into steps through a list of names. Drawing
 * and touch handling depend on each other: a draw stores the arrow shapes that `touchesBegan`
 * tests, so no arrow responds before the first draw. A touch changes the index and the loaded
 * flag, then `wrapAndReport` brings the index back into the list, calls the callback and requests
 * the redraw that shows the new name.
 */
#include "framework/UserInterface/VLPresetLoaderView.hpp"

#include "framework/UserInterface/VLKitArchive.hpp"
#include "framework/UserInterface/VLStylist.hpp"

#include <cmath>

std::shared_ptr<VLPresetLoaderView> VLPresetLoaderView::create(std::vector<std::string> presets, const CGRect& frame,
                                                               UIFont font, CGFloat fontSize, int initialIndex,
                                                               Callback callback) {
    platform::uikitRequireMainThread("VLPresetLoaderView::create");
    auto view = platform::makeUIObject<VLPresetLoaderView>();
    view->presets_ = std::move(presets);
    view->font_ = std::move(font);
    view->fontSize_ = fontSize;
    view->callback_ = std::move(callback);
    // Calls the view's initialiser directly, because this class's own `initWithFrame` would
    // replace the given presets with the three default names.
    view->UIView::initWithFrame(frame);
    view->setBackgroundColor(UIColor::clear());
    if (!view->presets_.empty() && initialIndex >= 0 && initialIndex < static_cast<int>(view->presets_.size())) {
        view->isPresetLoaded_ = true;
        view->currentIndex_ = initialIndex;
        view->setNeedsDisplay();
    }
    return view;
}

void VLPresetLoaderView::initWithFrame(const CGRect& frame) {
    VLLoaderBarView::initWithFrame(frame);
    presets_ = {"Preset One", "Preset Two", "Preset Three"};
}

bool VLPresetLoaderView::initWithCoder(const NSCoder& coder) {
    if (!VLLoaderBarView::initWithCoder(coder)) return false;
    presets_ = {"Preset One", "Preset Two", "Preset Three"};
    return true;
}

bool VLPresetLoaderView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "label") return vlkit::archivedText(value, label_);
    if (key == "fontSize") return platform::archivedNumber(value, fontSize_);
    if (key == "borderWidth") {
        // Read into a local first, so a value that is not a number leaves the border as it was.
        CGFloat width = 0;
        if (!platform::archivedNumber(value, width)) return false;
        setBorderWidth(width);
        return true;
    }
    return UIView::setArchivedValue(key, value);
}

void VLPresetLoaderView::wrapAndReport() {
    const int count = static_cast<int>(presets_.size());
    // In a list of three, up from 0 gives -1 and wraps to 2, and down from 2 gives 3 and wraps to
    // 0. The list must not be empty, or the index would stay outside it; both touch handlers
    // return early in that case.
    if (currentIndex_ < 0) currentIndex_ = count - 1;
    if (currentIndex_ >= count) currentIndex_ = 0;
    if (!isPresetLoaded_) return;
    callback_(presets_[static_cast<std::size_t>(currentIndex_)]);
    setNeedsDisplay();
}

void VLPresetLoaderView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (presets_.empty() || touches.empty()) return;
    const CGPoint p = touches.front()->location(this);
    // Cleared first and set again by an arrow hit, so a touch elsewhere unloads the name without a
    // report. The index is kept, and the next arrow touch steps on from it.
    isPresetLoaded_ = false;
    if (upOuterPath_.contains(p)) {
        --currentIndex_;
        isPresetLoaded_ = true;
    }
    if (downOuterPath_.contains(p)) {
        ++currentIndex_;
        isPresetLoaded_ = true;
    }
    wrapAndReport();
}

void VLPresetLoaderView::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    if (presets_.empty() || touches.empty()) return;
    const UITouch& touch = *touches.front();
    const CGPoint p = touch.location(this);
    if (turboScrollPath_.contains(p)) {
        const int steps = static_cast<int>(std::trunc(touch.previousLocation(this).x - p.x));
        if (steps != 0) {
            currentIndex_ += steps;
            isPresetLoaded_ = true;
        }
    }
    // A drag of more than one list length wraps once, as an arrow does.
    wrapAndReport();
}

void VLPresetLoaderView::draw(const CGRect&) {
    const bool inList = currentIndex_ >= 0 && currentIndex_ < static_cast<int>(presets_.size());
    if (isPresetLoaded_ && inList)
        drawPresetLoader(presets_[static_cast<std::size_t>(currentIndex_)], true);
    else
        drawPresetLoader("None", false);
}

void VLPresetLoaderView::drawPresetLoader(const std::string& presetName, bool loaded) {
    const auto bar = beginBarDrawing();
    // Without a bar to draw into, the arrow shapes of the previous draw stay in use for touches.
    if (!bar) return;
    CGContext* context = &bar->context;
    const CGFloat w = bar->w, h = bar->h, b = bar->b;
    const auto& colors = bar->colors;
    // The status box takes the left quarter: with a width of 400 and a border of 1 it runs from x
    // 1 to 101, where the separator is drawn.
    presetOuterPath_ = UIBezierPath::rect(CGRect(b, b, w * 0.25, h - 2 * b));
    context->setFillColor(loaded ? VLStylist::colorForTrueValue() : VLStylist::colorForFalseValue());
    presetOuterPath_.fill();
    vlkit::drawBarSeparator(*context, w * 0.25 + b, h, b, colors.border);
    vlkit::drawBarText(*context, label_, CGRect(10, 0, w * 0.25 - 20, h), colors.text, NSTextAlignment::center);
    const vlkit::LoaderArrows arrows = vlkit::drawLoaderArrows(*context, w, h, b, colors.text);
    // Stored anew at each draw because the arrows depend on the bar's size; old shapes would miss
    // touches after a resize.
    upOuterPath_ = arrows.up;
    downOuterPath_ = arrows.down;
    // At a width of 400 the name starts at 100 + 16 = 116 and may take 300 - 32 = 268.
    vlkit::drawBarText(*context, presetName, CGRect(w * 0.25 + w * 0.04, 0, w * 0.75 - w * 0.08, h), colors.text,
                       NSTextAlignment::left);
    // Drawn last so that the box's fill and the texts do not cover the outline.
    vlkit::drawBarOutline(*context, bounds(), b, colors.border);
}
