/*
 * Keeps two arrays of frames in step and shows the pair that matches the knob's value. Setting the
 * count or the lower strip's name reloads both arrays, and each completed load ends by refreshing
 * the image views, as does every draw pass. The views must therefore exist before anything
 * triggers a load.
 */
#include "app/controls/DualImageKnob.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <cmath>
#include <limits>

void DualImageKnob::makeViews() {
    imageView_ = UIView::create<UIImageView>(CGRect());
    indicatorView_ = UIView::create<UIImageView>(CGRect());
}

void DualImageKnob::addImageViews() {
    loadImages();
    addSubview(imageView_);
    addSubview(indicatorView_);
}

void DualImageKnob::initWithFrame(const CGRect& frame) {
    // Made ahead of the base initialiser, so that an override reached from it, such as
    // setArchivedValue leading to showFrames, finds non-null views.
    makeViews();
    MIDIKnob::initWithFrame(frame);
    addImageViews();
}

bool DualImageKnob::initWithCoder(const NSCoder& coder) {
    makeViews();
    if (!MIDIKnob::initWithCoder(coder)) return false;
    addImageViews();
    return true;
}

bool DualImageKnob::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "imageName") {
        const auto* name = platform::archivedValue<std::string>(value);
        if (!name) return false;
        setImageName(*name);
        return true;
    }
    if (key != "totalFrames") return MIDIKnob::setArchivedValue(key, value);
    double number = 0;
    if (!platform::archivedNumber(value, number)) return false;
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<int>::max()) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                std::string("DualImageKnob: refused an archived totalFrames that is not a finite whole number in range"));
        // The refused value counts as handled and totalFrames_ stays; false is for a value of the
        // wrong type.
        return true;
    }
    setTotalFrames(static_cast<long>(number));
    return true;
}

void DualImageKnob::setTotalFrames(long frames) {
    totalFrames_ = frames;
    loadImages();
}

void DualImageKnob::setImageName(std::string name) {
    imageName_ = std::move(name);
    loadImages();
}

void DualImageKnob::setKnobInset(double inset) {
    if (!std::isfinite(inset)) return;
    knobInset_ = inset;
    setNeedsLayout();
}

void DualImageKnob::loadImages() {
    // The count starts at 0, so a name set before it is only stored, and the later count triggers
    // the load.
    if (totalFrames_ <= 0) return;
    imageArray_.clear();
    indicatorArray_.clear();
    for (long n = 1; n <= totalFrames_; ++n) {
        auto lower = filmstrip::frame(imageName_, n);
        auto upper = filmstrip::frame(indicatorImageName_, n);
        // Skipping closes the gap: with frame 3 missing from one strip, index 2 holds frame 4 in
        // both arrays.
        if (!lower || !upper) continue;
        imageArray_.push_back(std::move(lower));
        indicatorArray_.push_back(std::move(upper));
    }
    showFrames();
}

void DualImageKnob::layoutSubviews() {
    MIDIKnob::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat i = knobInset_;
    imageView_->setContentMode(UIViewContentMode::scaleAspectFill);
    // With the inset 8 in a 50 by 50 knob this gives origin (8, 17) and size 34 by 34. The max
    // keeps a large inset from producing a negative size.
    imageView_->setFrame(CGRect(i, 2 * i + 1, std::max(0.0, b.size.width - 2 * i), std::max(0.0, b.size.height - 2 * i)));
    indicatorView_->setContentMode(UIViewContentMode::scaleAspectFill);
    indicatorView_->setFrame(CGRect(0, 0, b.size.width, b.size.height));
}

void DualImageKnob::showFrames() {
    const auto k = filmstrip::index(knobValue(), totalFrames_, imageArray_.size());
    // Without an index the views keep the images they have.
    if (!k) return;
    imageView_->setImage(imageArray_[*k]);
    if (*k < indicatorArray_.size()) indicatorView_->setImage(indicatorArray_[*k]);
}

void DualImageKnob::draw(const CGRect&) {
    showFrames();
}
