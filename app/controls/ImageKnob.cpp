/*
 * Shows a knob by swapping images in subviews rather than painting: the position picks a frame
 * from one strip and, in LFO mode, the modulated value picks one from the ring strip. Loading
 * fills both strips and then shows the current frames, and each draw pass picks again. An archived
 * knob holds its strip values back until its views are installed, then replays them through the
 * ordinary setters. The views must exist before the base class initialises, because layout and the
 * setters use them unchecked.
 */
#include "app/controls/ImageKnob.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cmath>
#include <limits>

namespace {

const UIColor kTagColor{0.5373, 0.5725, 0.6078, 1};
constexpr double kRingAlpha = 0.7;
constexpr CGFloat kTagWidthShare = 0.35;

void refuse(const std::string& what) {
    VLLogTo(VLLogCategory::general(), OSLogType::error, "ImageKnob: refused " + what);
}

// A whole number from an archive, when it is finite and fits.
std::optional<long> archivedWhole(const NSCoderValue& value) {
    double number = 0;
    if (!platform::archivedNumber(value, number)) return std::nullopt;
    // The range is that of int, checked before the cast because converting an out-of-range double
    // is undefined. A fraction passes and is cut: 3.7 becomes 3.
    if (!std::isfinite(number) || number < static_cast<double>(std::numeric_limits<int>::min()) ||
        number > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<long>(number);
}

} // namespace

void ImageKnob::makeViews() {
    imageView_ = UIView::create<UIImageView>(CGRect());
    backgroundImageView_ = UIView::create<UIImageView>(CGRect());
    lfoLabel_ = UIView::create<UILabel>(CGRect());
    indicatorView_ = UIView::create<UIImageView>(CGRect());
}

void ImageKnob::initWithFrame(const CGRect& frame) {
    makeViews();
    MIDIKnob::initWithFrame(frame);
}

bool ImageKnob::initWithCoder(const NSCoder& coder) {
    makeViews();
    // While this is set, setArchivedValue stores the strip values instead of applying them, so no
    // images load halfway through decoding.
    settingUp_ = true;
    const bool decoded = MIDIKnob::initWithCoder(coder);
    settingUp_ = false;
    if (!decoded) return false;
    setUpKnob();
    // Replayed in archive order with settingUp_ already false, so each entry now reaches its
    // setter.
    const auto held = std::move(archived_);
    archived_.clear();
    for (const auto& entry : held) setArchivedValue(entry.key, entry.value);
    return true;
}

bool ImageKnob::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key != "totalFrames" && key != "addBackground" && key != "imageName") return MIDIKnob::setArchivedValue(key, value);
    if (key == "imageName") {
        const auto* name = platform::archivedValue<std::string>(value);
        if (!name) return false;
        if (settingUp_) archived_.push_back({key, value});
        else setImageName(*name);
        return true;
    }
    double number = 0;
    // False means the value is not a number at all. A number that is unusable is logged and still
    // counts as handled, leaving the property as it was.
    if (!platform::archivedNumber(value, number)) return false;
    const auto whole = archivedWhole(value);
    if (!whole) {
        refuse("an archived " + key + " that is not a finite whole number in range");
        return true;
    }
    if (settingUp_) archived_.push_back({key, value});
    else if (key == "totalFrames") setTotalFrames(*whole);
    else setAddBackground(*whole);
    return true;
}

void ImageKnob::setTotalFrames(long frames) {
    totalFrames_ = frames;
    loadImages();
}

void ImageKnob::setImageName(std::string name) {
    imageName_ = std::move(name);
    loadImages();
}

void ImageKnob::setAddBackground(long value) {
    addBackground_ = value;
    // Taken out first so that adding it again puts it above the background.
    imageView_->removeFromSuperview();
    if (value > 0) addSubview(backgroundImageView_);
    addSubview(imageView_);
}

void ImageKnob::setKnobInset(double inset) {
    if (!std::isfinite(inset)) return refuse("an inset that is not finite");
    knobInset_ = inset;
    // The inset is used only in layoutSubviews, so a layout pass is what makes it visible.
    setNeedsLayout();
}

void ImageKnob::setLfoValue(double value) {
    if (!std::isfinite(value)) return refuse("an LFO value that is not finite");
    lfoValue_ = value;
}

void ImageKnob::loadImages() {
    // Without a positive count the strips already loaded stay in place.
    if (totalFrames_ <= 0) return;
    imageArray_.clear();
    indicatorArray_.clear();
    for (long n = 0; n < totalFrames_; ++n) {
        auto frame = filmstrip::frame(imageName_, n);
        if (!frame) continue;
        imageArray_.push_back(std::move(frame));
        // Knob frames count from 0 and ring frames from 1, so knob frame 0 pairs with ring frame
        // 1. A missing ring image shortens only the ring strip.
        if (auto ring = filmstrip::frame(indicatorImageName_, n + 1)) indicatorArray_.push_back(std::move(ring));
    }
    showFrames();
    backgroundImageView_->setImage(UIImage::named(backgroundImageName_));
}

// The order of adding is the stacking order: background, knob image, then the ring on top, hidden
// at first.
void ImageKnob::setUpKnob() {
    setUpLFOLabel();
    loadImages();
    if (addBackground_ > 0) addSubview(backgroundImageView_);
    addSubview(imageView_);
    indicatorView_->setHidden(true);
    addSubview(indicatorView_);
    indicatorView_->setAlpha(kRingAlpha);
}

// Each limit belongs to the wider step: 49 gives 10, 50 gives 12, 60 gives 13 and 65 gives 16.
CGFloat ImageKnob::lfoLabelGap(CGFloat width) noexcept {
    if (width < 50) return 10;
    if (width < 60) return 12;
    if (width < 65) return 13;
    return 16;
}

void ImageKnob::setUpLFOLabel() {
    UILabel& tag = *lfoLabel_;
    tag.setText("LFO");
    tag.setFont(UIFont::systemFont(9));
    tag.setTextColor(UIColor::black());
    tag.setBackgroundColor(kTagColor);
    tag.layer().setCornerRadius(3);
    tag.setClipsToBounds(true);
    tag.setAdjustsFontSizeToFitWidth(true);
    tag.setMinimumScaleFactor(0.5);
    tag.setTextAlignment(NSTextAlignment::center);
    tag.setHidden(true);
    addSubview(lfoLabel_);
    tag.setTranslatesAutoresizingMaskIntoConstraints(false);
    // One rule for the gap: the one each layout pass applies, by the knob's width.
    lfoLabelTop_ = tag.topAnchor().constraint(bottomAnchor(), lfoLabelGap(bounds().size.width));
    NSLayoutConstraint::activate({tag.centerXAnchor().constraint(centerXAnchor()), lfoLabelTop_,
                                  tag.widthAnchor().constraint(widthAnchor(), kTagWidthShare)});
}

void ImageKnob::layoutSubviews() {
    MIDIKnob::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height, i = knobInset_;
    imageView_->setContentMode(UIViewContentMode::scaleAspectFill);
    imageView_->setFrame(CGRect(0, 0, w, h));
    backgroundImageView_->setFrame(CGRect(0, 0, w, h));
    const CGFloat a = w < 50 ? 2 : (w > 70 ? -2 : 1);
    indicatorView_->setContentMode(UIViewContentMode::scaleAspectFill);
    // An inset of 5 on a 60 by 60 knob gives the origin (-3.5, -6.5) and the size 67.5 by 57.5.
    // The floor at 0 keeps extreme insets from producing a negative size.
    indicatorView_->setFrame(CGRect(-(0.5 * i + 1), -(1.5 * i - a), std::max(0.0, w + i + 2.5), std::max(0.0, h - 0.5 * i)));
    // The constraint is null until the tag has been set up. Writing only a changed gap avoids
    // asking for more layout from inside a layout pass.
    if (lfoLabelTop_ && lfoLabelTop_->constant() != lfoLabelGap(w)) lfoLabelTop_->setConstant(lfoLabelGap(w));
}

void ImageKnob::showFrames() {
    const auto k = filmstrip::index(knobValue(), totalFrames_, imageArray_.size());
    // Without a valid index both the knob image and the ring stay as they were.
    if (!k) return;
    imageView_->setImage(imageArray_[*k]);
    if (!isLFO_) return;
    // A ring below its strip shows the first frame; one beyond it keeps its image.
    const double j = std::max(0.0, std::trunc(lfoValue_ * static_cast<double>(totalFrames_ - 1)));
    // With 61 frames a modulated value of 1.2 gives 72, past the strip, so the ring does not
    // change; -0.5 gives 0.
    if (j < static_cast<double>(indicatorArray_.size())) indicatorView_->setImage(indicatorArray_[static_cast<std::size_t>(j)]);
}

void ImageKnob::draw(const CGRect&) {
    // Nothing is painted here; a redraw request serves to bring the image views up to date with
    // the value.
    showFrames();
}
