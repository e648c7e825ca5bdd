/*
 * Adds MIDI learn to the knob's touch handling. A touch first goes to Knob, which stores the
 * drag's starting point, and in learn mode it then flips the active state, restyles the overlay
 * and reports activation.
 */
#include "app/controls/MIDIKnob.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"

namespace {

const UIColor kHotspotFill{0.8706, 0.9098, 0.9176, 1};
const UIColor kIdleBorder{0.2431, 0.2431, 0.2627, 1};
const UIColor kActiveBorder{0.4549, 0.6235, 0.7255, 1};
constexpr double kUnassignedAlpha = 0.1977;
constexpr double kAssignedAlpha = 0.5;

} // namespace

void MIDIKnob::initWithFrame(const CGRect& frame) {
    hotspotView_ = UIView::create(CGRect());
    Knob::initWithFrame(frame);
}

bool MIDIKnob::initWithCoder(const NSCoder& coder) {
    // Set before the base initialiser so that updateHotspot, which uses the view without a test,
    // has one even if addHotspot has not run.
    hotspotView_ = UIView::create(CGRect());
    return Knob::initWithCoder(coder);
}

void MIDIKnob::setMidiLearnCallback(std::function<void()> callback) {
    midiLearnCallback_ = callback ? std::move(callback) : std::function<void()>([] {});
}

void MIDIKnob::addHotspot() {
    const CGRect b = bounds();
    hotspotView_ = UIView::create(CGRect(0, 0, b.size.width, b.size.height));
    hotspotView_->setBackgroundColor(
        kHotspotFill.withAlphaComponent(midiCC_ == kNoController ? kUnassignedAlpha : kAssignedAlpha));
    CALayer& layer = hotspotView_->layer();
    layer.setBorderColor(kIdleBorder);
    layer.setBorderWidth(2);
    layer.setCornerRadius(10);
    addSubview(hotspotView_);
    hasHotSpot_ = true;
}

void MIDIKnob::updateHotspot() {
    CALayer& layer = hotspotView_->layer();
    layer.setBorderColor(isActive_ ? kActiveBorder : kIdleBorder);
    layer.setBorderWidth(isActive_ ? 3 : 2);
    if (isActive_) LocalNotificationCenter::shared().center()->post("MIDIKnobTouched");
}

void MIDIKnob::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    Knob::touchesBegan(touches, event);
    if (!midiLearnMode_) return;
    isActive_ = !isActive_;
    updateHotspot();
    // The notification has already been posted by updateHotspot, so its observers run before this
    // callback.
    if (isActive_) midiLearnCallback_();
}
