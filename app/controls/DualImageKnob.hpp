#pragma once

#include "app/controls/FilmStrip.hpp"
#include "app/controls/MIDIKnob.hpp"

#include "platform/uikit/UIImageView.hpp"

#include <string>

// A MIDI-learnable knob of two stacked film strips that both follow the position: the
// lower strip `imageName` + n inset in the knob and the upper strip
// `indicatorImageName` + n over the whole knob, n from 1; a frame is kept only when both
// strips have it, so the two always pair up. Main thread.
class DualImageKnob : public MIDIKnob {
public:
    long totalFrames() const noexcept { return totalFrames_; }
    // Every assignment reloads the images.
    void setTotalFrames(long frames);
    const std::string& imageName() const noexcept { return imageName_; }
    void setImageName(std::string name);
    const std::string& indicatorImageName() const noexcept { return indicatorImageName_; }
    void setIndicatorImageName(std::string name) { indicatorImageName_ = std::move(name); }
    const std::shared_ptr<UIImageView>& imageView() const noexcept { return imageView_; }
    const std::shared_ptr<UIImageView>& indicatorView() const noexcept { return indicatorView_; }
    const filmstrip::Frames& imageArray() const noexcept { return imageArray_; }
    const filmstrip::Frames& indicatorArray() const noexcept { return indicatorArray_; }
    double knobInset() const noexcept { return knobInset_; }
    void setKnobInset(double inset);

    virtual void loadImages();

    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    void makeViews();
    void addImageViews();
    void showFrames();

    long totalFrames_ = 0;
    std::string imageName_ = "knob02_";
    std::string indicatorImageName_ = "knob_medium_scale_linear_";
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> indicatorView_;
    filmstrip::Frames imageArray_;
    filmstrip::Frames indicatorArray_;
    double knobInset_ = 8;
};
