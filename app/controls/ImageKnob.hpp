#pragma once

#include "app/controls/FilmStrip.hpp"
#include "app/controls/MIDIKnob.hpp"

#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"

#include <string>
#include <vector>

// A MIDI-learnable knob drawn from a film strip: frame n of the strip `imageName` + n
// (n from 0) shows position n / (totalFrames − 1), over an optional background image;
// while an LFO modulates the bound parameter a second strip drawn as a ring around the
// knob follows the modulated value, with a small "LFO" tag under the knob. A frame that
// is missing from the bundle is skipped (its ring frame too), so positions whose index
// falls beyond the shorter strip leave the last frame shown. An archived knob is set up
// (tag, images, ring) before the archive's strip values arrive. Main thread.
class ImageKnob : public MIDIKnob {
public:
    static constexpr const char* kBackgroundImageName = "knobBackground";

    long totalFrames() const noexcept { return totalFrames_; }
    // Every assignment reloads the images.
    void setTotalFrames(long frames);
    long addBackground() const noexcept { return addBackground_; }
    // Restacks: the background image (when above 0) then the knob image on top.
    void setAddBackground(long value);
    const std::string& imageName() const noexcept { return imageName_; }
    // Every assignment reloads the images.
    void setImageName(std::string name);
    const std::string& backgroundImageName() const noexcept { return backgroundImageName_; }
    const std::string& indicatorImageName() const noexcept { return indicatorImageName_; }
    void setIndicatorImageName(std::string name) { indicatorImageName_ = std::move(name); }
    const std::shared_ptr<UIImageView>& imageView() const noexcept { return imageView_; }
    const std::shared_ptr<UIImageView>& backgroundImageView() const noexcept { return backgroundImageView_; }
    const filmstrip::Frames& imageArray() const noexcept { return imageArray_; }
    const std::shared_ptr<UILabel>& lfoLabel() const noexcept { return lfoLabel_; }
    const std::shared_ptr<UIImageView>& indicatorView() const noexcept { return indicatorView_; }
    const filmstrip::Frames& indicatorArray() const noexcept { return indicatorArray_; }
    double knobInset() const noexcept { return knobInset_; }
    void setKnobInset(double inset);
    bool isLFO() const noexcept { return isLFO_; }
    void setIsLFO(bool value) { isLFO_ = value; }
    double lfoValue() const noexcept { return lfoValue_; }
    // Refused (logged, unchanged) when not finite.
    void setLfoValue(double value);

    virtual void setUpKnob();
    virtual void loadImages();
    virtual void setUpLFOLabel();

    // The gap between the knob's bottom edge and the tag for a knob `width` points wide.
    static CGFloat lfoLabelGap(CGFloat width) noexcept;

    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    void makeViews();
    void showFrames();

    long totalFrames_ = 0;
    long addBackground_ = 0;
    std::string imageName_ = "knob_";
    const std::string backgroundImageName_ = kBackgroundImageName;
    std::string indicatorImageName_ = "knob_medium_scale_linear_";
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> backgroundImageView_;
    filmstrip::Frames imageArray_;
    std::shared_ptr<UILabel> lfoLabel_;
    std::shared_ptr<UIImageView> indicatorView_;
    filmstrip::Frames indicatorArray_;
    double knobInset_ = 5;
    bool isLFO_ = false;
    double lfoValue_ = 0;
    std::shared_ptr<NSLayoutConstraint> lfoLabelTop_;
    // Archive values held back until the knob is set up.
    std::vector<NSCoder::Entry> archived_;
    bool settingUp_ = false;
};
