#pragma once

#include "framework/UserInterface/VLCoarseFineSlider.hpp"
#include "framework/UserInterface/VLNudger.hpp"

#include <memory>

// A coarse-fine slider whose row holds, besides a coarse and a fine stepper, a nudger:
// the slider and the steppers set a value, the nudger pushes the value away from it
// while a button is held and lets it glide back on release. Every sub-control reports
// to the tweaker's one callback. Made with `UIView::create` or from an archive; its
// name is "Tweaker". Main thread.
class VLTweaker : public VLCoarseFineSlider {
public:
    const std::shared_ptr<VLNudger>& nudger() const noexcept { return nudger_; }

    // Builds labels, slider, steppers stepping by 0.01 and 0.001, the accelerating
    // nudger and the row in place of the base's.
    void buildSubviews() override;
    // The nudger's stable value, then both steppers; not the value or the slider.
    void setStable(double value) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    // The nudger glides around the value the steppers or the slider set.
    void stableValueSet(double value) override;

private:
    std::shared_ptr<VLNudger> nudger_;
};
