/*
 * Shows a fractional parameter as text. `setValue` keeps the fraction, maps it onto the step range
 * and lets `textFor` pick the wording by the flags read from the archive. Two sublabels, a small
 * tag and a centred indicator, start hidden; `updateLFOIndicator` sends the LFO value through the
 * same mapping into the indicator. Setting the step range or the LFO value refreshes no text, so
 * the range belongs before `setValue` and the LFO value before `updateLFOIndicator`.
 */
#include "app/controls/StepParamLabel.hpp"

#include "app/controls/ControlNumbers.hpp"
#include "framework/Common/Internals/Taper.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <string>

namespace {

bool isPhone() { return UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone; }

} // namespace

bool StepParamLabel::initWithCoder(const NSCoder& coder) {
    // Both sublabels are created before the base class decodes, so that anything called during
    // decoding finds them non-null.
    lfoLabel_ = UIView::create<UILabel>(CGRect());
    lfoIndicatorLabel_ = UIView::create<UILabel>(CGRect());
    if (!StepLabel::initWithCoder(coder)) return false;
    // Replaces the base class's 1 to 16, since values here are fractions of the step range.
    setValueRange({0, 1});
    layer().setBorderWidth(2);
    layer().setBorderColor(UIColor::black());
    layer().setMasksToBounds(true);
    setUpLFOLabel();
    // This has to follow decoding, because the indicator copies the label's font and background
    // and measures its text.
    setUpLFOIndicatorLabel();
    return true;
}

bool StepParamLabel::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    // A flag key is settled here, and its result tells whether the archived value could be read as
    // a number; other keys go on to the base class.
    if (key == "isDestinationLabel") return platform::archivedNumber(value, isDestinationLabel_);
    if (key == "isBitRateLabel") return platform::archivedNumber(value, isBitRateLabel_);
    if (key == "isLFOModeLabel") return platform::archivedNumber(value, isLFOModeLabel_);
    return StepLabel::setArchivedValue(key, value);
}

void StepParamLabel::setUpLFOLabel() {
    lfoLabel_->setText("LFO");
    lfoLabel_->setFont(UIFont::systemFont(isPhone() ? 8 : 9));
    lfoLabel_->setTextColor(UIColor(198 / 255.0, 227 / 255.0, 240 / 255.0));
    lfoLabel_->setBackgroundColor(UIColor(24 / 255.0, 24 / 255.0, 24 / 255.0));
    lfoLabel_->layer().setCornerRadius(3);
    lfoLabel_->setClipsToBounds(true);
    lfoLabel_->setHidden(true);
    lfoLabel_->setTextAlignment(NSTextAlignment::center);
    // Otherwise the platform would add constraints from the autoresizing mask that conflict with
    // the ones below.
    lfoLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The sublabel must be in the hierarchy first: activating a constraint between views without a
    // common ancestor raises an exception.
    addSubview(lfoLabel_);
    // No height is given, so the tag takes the height of its text.
    NSLayoutConstraint::activate({
        lfoLabel_->centerXAnchor().constraint(centerXAnchor()),
        lfoLabel_->topAnchor().constraint(topAnchor(), 1),
        lfoLabel_->widthAnchor().constraint(widthAnchor(), 0.35),
    });
}

void StepParamLabel::setUpLFOIndicatorLabel() {
    lfoIndicatorLabel_->setText("");
    // On a phone the indicator starts from the size at which the label's present text fits, less 2
    // points. It is worked out once, so later text or width changes do not alter it.
    lfoIndicatorLabel_->setFont(isPhone() ? font().withSize(fittedFontSize() - 2) : font());
    lfoIndicatorLabel_->setTextColor(UIColor(0.6833, 0.8229, 0.9198));
    lfoIndicatorLabel_->setBackgroundColor(backgroundColor());
    lfoIndicatorLabel_->setClipsToBounds(true);
    lfoIndicatorLabel_->setHidden(true);
    lfoIndicatorLabel_->setTextAlignment(NSTextAlignment::center);
    lfoIndicatorLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(lfoIndicatorLabel_);
    NSLayoutConstraint::activate({
        lfoIndicatorLabel_->centerXAnchor().constraint(centerXAnchor()),
        lfoIndicatorLabel_->centerYAnchor().constraint(centerYAnchor()),
        lfoIndicatorLabel_->widthAnchor().constraint(widthAnchor(), 0.98),
        lfoIndicatorLabel_->heightAnchor().constraint(heightAnchor(), 0.46),
    });
}

// Scales the font size by available width over text width: 12 points with text 80 wide in a
// 60-wide label gives 9. Text that fits, or no text, keeps the full size.
CGFloat StepParamLabel::fittedFontSize() const {
    const CGFloat size = font().pointSize();
    if (text().empty()) return size;
    const CGFloat textWidth = NSStringDrawing::size(text(), NSTextAttributes{font()}).width;
    const CGFloat width = bounds().size.width;
    return textWidth > width ? size * (width / textWidth) : size;
}

void StepParamLabel::setStepRange(ClosedRange<double> range) {
    if (!controlnumbers::acceptsRange(range, "StepParamLabel", "step range")) return;
    stepRange_ = range;
}

void StepParamLabel::setLfoValue(double value) {
    if (!controlnumbers::acceptsValue(value, "StepParamLabel", "LFO value")) return;
    lfoValue_ = value;
}

double StepParamLabel::stepValueOf(double value) const {
    // Maps first and clamps after, so a fraction outside 0 to 1 ends on a limit: over steps 0 to
    // 5, 0.5 gives 2.5, while 1.2 gives 6 and is held at 5.
    return stepRange_.clamp(unclampedDenormalized(value, stepRange_, 1));
}

void StepParamLabel::setValue(double value) {
    if (!controlnumbers::acceptsValue(value, "StepParamLabel", "value")) return;
    // Stored directly, because the base class's `setValue` would round the fraction to 0 or 1.
    storeValue(valueRange().clamp(value));
    setKnobValue(unclampedNormalized(value, valueRange(), 1));
    stepValue_ = stepValueOf(value);
    setText(textFor(stepValue_));
}

void StepParamLabel::updateLFOIndicator() {
    // While the LFO is off the indicator keeps its last text.
    if (!isLFO_) return;
    lfoIndicatorLabel_->setText(textFor(stepValueOf(lfoValue_)));
}

std::string StepParamLabel::showBitDepth(std::int64_t depth) {
    switch (depth) {
    case 1: return "12-bit";
    case 2: return "8-bit";
    case 3: return "6-bit";
    case 4: return "4-bit";
    case 5: return "2-bit";
    // Takes 0 as well as any step outside 1 to 5.
    default: return "16-bit";
    }
}

std::string StepParamLabel::textFor(double stepValue) const {
    // Named choices cut the fraction off, while the plain number at the end is rounded: a step
    // value of 1.9 reads "Layer 1" on a destination label but "2" on a plain one. If several flags
    // are set, the first one tested wins.
    const std::int64_t n = controlnumbers::truncated(stepValue);
    if (isDestinationLabel_) return n == 1 ? "Layer 1" : n == 2 ? "Layer 2" : "Both";
    if (isBitRateLabel_) return showBitDepth(n);
    if (isLFOModeLabel_) return n == 1 ? "Restart" : n == 2 ? "One shot" : "Free";
    return std::to_string(controlnumbers::rounded(stepValue));
}
