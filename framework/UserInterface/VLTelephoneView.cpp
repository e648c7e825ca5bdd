/*
 * Draws a telephone keypad and turns touches into named key presses. Drawing also records the hit
 * areas: draw fills the key rectangles and the two circle paths that touchesBegan later tests. The
 * name of the key being held lives in currentKey_, which touchesBegan sets, draw reads to choose
 * the pressed look, and touchesEnded reports and clears. Both touch handlers request a redraw,
 * since the pressed look and the history line change only when draw runs again.
 */
#include "framework/UserInterface/VLTelephoneView.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitDrawing.hpp"
#include "platform/uikit/UIFont.hpp"

#include <algorithm>

namespace {

const UIColor kFace(0.937, 0.941, 0.949);
const UIColor kPressedFace(0.655, 0.745, 0.804);
const UIColor kPressedText(1, 0.992, 0.988);
const UIColor kCall(0.306, 0.851, 0.392);
const UIColor kBusy(1, 0.151, 0);

// The name serves as label, as key in keyRects_ and as the name reported to the callback; topLeft
// is in the view's coordinates.
struct KeyPlace {
    const char* name;
    CGPoint topLeft;
    const char* letters; // null: a centred key
};

// The "1" has a line break for letters instead of null, so it goes through drawKey and its numeral
// sits level with those of "2" and "3", with no visible letters below.
const KeyPlace kKeys[] = {
    {"1", {70, 206}, "\n"},        {"2", {179, 205}, "A B C"}, {"3", {288, 205}, "D E F"},
    {"4", {70, 302}, "G H I"},     {"5", {179, 302}, "J K L"}, {"6", {288, 302}, "M N O"},
    {"7", {70, 397}, "P Q R S"},   {"8", {179, 397}, "T U V"}, {"9", {288, 397}, "W X Y Z"},
    {"0", {179, 494}, "+"},        {"*", {70, 494}, nullptr},  {"#", {288, 494}, nullptr},
};

// Text centred vertically in `box` by its measured height and clipped to it.
void drawCentred(CGContext& context, const std::string& text, const CGRect& box, const UIFont& font,
                 const UIColor& color) {
    NSTextAttributes attributes;
    attributes.font = font;
    attributes.color = color;
    attributes.alignment = NSTextAlignment::center;
    // The offset is half the spare height: text 40 high in a box 46 high starts 3 below the top.
    // Text taller than the box gets a negative offset, so it overhangs equally above and below and
    // the clip trims it.
    const CGFloat height = vlkit::measuredText(text, box.size.width, attributes).height;
    vlkit::drawTextClipped(context, text,
                           CGRect(box.origin.x, box.origin.y + (box.size.height - height) / 2, box.size.width, height),
                           box, attributes);
}

void drawFace(CGContext& context, bool isPressed) {
    // The inset of 2 leaves room for the outline: half of its 2.5 width falls outside the oval,
    // reaching 0.75 to 99.25, so the clip to the key's square does not cut it.
    UIBezierPath face = UIBezierPath::ovalIn(CGRect(2, 2, 96, 96));
    context.setFillColor(isPressed ? kPressedFace : kFace);
    face.fill();
    context.setStrokeColor(UIColor::lightGray());
    face.lineWidth = 2.5;
    face.stroke();
}

// A telephone handset within the box x 204.3...237.7, y 626.3...660.1.
UIBezierPath handset() {
    // These points are in the view's coordinates, placed to fit inside the call circle that draw
    // puts at 181, 603. Moving that circle means moving these too.
    UIBezierPath path;
    path.move({206.5, 628.5});
    path.addLine({213.5, 626.3});
    path.addLine({217.5, 635.5});
    path.addLine({213.0, 639.5});
    path.addCurve({224.5, 651.5}, {215.5, 645.0}, {219.0, 649.0});
    path.addLine({228.5, 647.0});
    path.addLine({237.7, 651.5});
    path.addLine({235.5, 658.0});
    path.addCurve({204.3, 630.5}, {220.0, 664.0}, {201.5, 646.0});
    path.close();
    return path;
}

} // namespace

std::shared_ptr<VLTelephoneView> VLTelephoneView::create(const CGRect& frame, Callback callback) {
    platform::uikitRequireMainThread("VLTelephoneView::create");
    auto view = platform::makeUIObject<VLTelephoneView>();
    view->callback_ = std::move(callback);
    view->initWithFrame(frame);
    return view;
}

void VLTelephoneView::drawKey(CGContext& context, const std::string& text, const std::string& numeral,
                              bool isPressed) {
    drawFace(context, isPressed);
    const UIColor textColor = isPressed ? kPressedText : UIColor::black();
    drawCentred(context, text, CGRect(0, 60, 100, 23), UIFont::systemFont(11), textColor);
    // This box is centred at y 41, above the middle of the face, to make room for the letters
    // underneath.
    drawCentred(context, numeral, CGRect(27, 18, 45, 46), UIFont::systemFont(48), textColor);
}

void VLTelephoneView::drawCenteredKey(CGContext& context, const std::string& numeral, bool isPressed) {
    drawFace(context, isPressed);
    // The box runs from 27 to 73, so the numeral is centred at y 50, the middle of the face.
    drawCentred(context, numeral, CGRect(27, 27, 45, 46), UIFont::systemFont(48),
                isPressed ? kPressedText : UIColor::black());
}

void VLTelephoneView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    // The background has the colour of an unpressed key, so such a key stands out only by its grey
    // outline and its text.
    context->setFillColor(kFace);
    context->fill(CGRect(1, 0, 440, 782));
    for (const KeyPlace& key : kKeys) {
        const CGRect rect(key.topLeft.x, key.topLeft.y, 82, 82);
        // Stored before any transform, in the view's own coordinates, which is what touchesBegan
        // compares with.
        keyRects_[key.name] = rect;
        // Clip and transform belong to one key. Without the restore at the end of the pass, the
        // next key's clip would be intersected with this one and its offset added to this one.
        context->saveGState();
        context->clip(rect);
        // Translating before scaling keeps the offset at full size. For "5" at 179, 302, the
        // key-space centre 50, 50 lands at 220, 343, and the 100-point key space fills exactly 82
        // points.
        context->translateBy(rect.origin.x, rect.origin.y);
        context->scaleBy(0.82, 0.82);
        const bool pressed = currentKey_ == key.name;
        if (key.letters) drawKey(*context, key.letters, key.name, pressed);
        else drawCenteredKey(*context, key.name, pressed);
        context->restoreGState();
    }

    callCirclePath_ = UIBezierPath::ovalIn(CGRect(181, 603, 79, 79));
    context->setFillColor(kCall);
    callCirclePath_.fill();
    context->setFillColor(UIColor::white(1));
    handset().fill();

    const CGRect busy(73, 603, 79, 79);
    busyCirclePath_ = UIBezierPath::ovalIn(busy);
    context->setFillColor(kBusy);
    busyCirclePath_.fill();
    drawCentred(*context, "BUSY", busy, UIFont::boldSystemFont(UIFont::labelFontSize()), UIColor::white(1));

    std::string history;
    // Slots not yet used are empty strings and add nothing, so a short history is simply a shorter
    // centred line.
    for (const std::string& press : last10Presses_) history += press;
    drawCentred(*context, history, CGRect(0, 52, 440, 72), UIFont::systemFont(48), UIColor::black());
}

void VLTelephoneView::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    if (!touches.empty()) {
        const CGPoint p = touches.front()->location(this);
        // The whole 82-point square counts as the key, corners outside the round face included.
        // The squares do not overlap, and the last row ends at y 576, above the circles at 603, so
        // at most one name matches a point.
        for (const auto& [name, rect] : keyRects_)
            if (rect.contains(p)) currentKey_ = name;
        if (callCirclePath_.contains(p)) currentKey_ = "CALL";
        if (busyCirclePath_.contains(p)) currentKey_ = "BUSY";
        if (!currentKey_.empty()) {
            callback_(currentKey_, "down");
            // The length tells the twelve keypad keys from "CALL" and "BUSY", which are reported
            // but stay out of the history.
            if (currentKey_.size() == 1) {
                // Rotating left by one moves the oldest entry to the back, where it is
                // overwritten: 1234567890 followed by "5" becomes 2345678905.
                std::rotate(last10Presses_.begin(), last10Presses_.begin() + 1, last10Presses_.end());
                last10Presses_.back() = currentKey_;
            }
        }
    }
    setNeedsDisplay();
}

void VLTelephoneView::touchesEnded(const UITouchSet&, const UIEvent*) {
    if (!currentKey_.empty()) {
        // The key is cleared only after the report, which needs its name. Where the finger lifts
        // does not matter: the key that went down is the one reported.
        callback_(currentKey_, "up");
        currentKey_.clear();
    }
    setNeedsDisplay();
}
