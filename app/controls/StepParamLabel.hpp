#pragma once

#include "app/controls/ParameterController.hpp"
#include "app/controls/StepLabel.hpp"

#include <memory>
#include <string>

class InstrumentParameter;

// A step label bound to one instrument parameter: its value is the parameter's
// normalized value, mapped onto `stepRange` and written as text by kind (layer
// destination, bit depth, LFO mode or plain integer). Two overlay labels, an "LFO"
// badge and an indicator of the value an LFO gives the parameter, are shown and hidden
// by the owner. Made from interface archives. Main thread.
class StepParamLabel : public StepLabel, public ParameterController {
public:
    using Callback = StepLabel::Callback;

    std::shared_ptr<InstrumentParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) override { parameter_ = std::move(parameter); }
    // The protocol's callback is the label's drag callback.
    const Callback& callback() const override { return StepLabel::callback(); }
    void setCallback(Callback callback) override { StepLabel::setCallback(std::move(callback)); }

    bool isDestinationLabel() const noexcept { return isDestinationLabel_; }
    void setIsDestinationLabel(bool value) noexcept { isDestinationLabel_ = value; }
    bool isBitRateLabel() const noexcept { return isBitRateLabel_; }
    void setIsBitRateLabel(bool value) noexcept { isBitRateLabel_ = value; }
    bool isLFOModeLabel() const noexcept { return isLFOModeLabel_; }
    void setIsLFOModeLabel(bool value) noexcept { isLFOModeLabel_ = value; }
    // An inverted or non-finite range is refused (logged, unchanged).
    ClosedRange<double> stepRange() const noexcept { return stepRange_; }
    void setStepRange(ClosedRange<double> range);
    double stepValue() const noexcept { return stepValue_; }
    // Stored for owners that round the corners themselves; never read here.
    bool roundedCorners() const noexcept { return roundedCorners_; }
    void setRoundedCorners(bool value) noexcept { roundedCorners_ = value; }

    const std::shared_ptr<UILabel>& lfoLabel() const noexcept { return lfoLabel_; }
    const std::shared_ptr<UILabel>& lfoIndicatorLabel() const noexcept { return lfoIndicatorLabel_; }
    bool isLFO() const noexcept { return isLFO_; }
    void setIsLFO(bool value) noexcept { isLFO_ = value; }
    double lfoValue() const noexcept { return lfoValue_; }
    // A value that is not finite is refused (logged, unchanged).
    void setLfoValue(double value);

    // Clamped to 0...1, not rounded; sets `stepValue` and the text. A value that is not
    // finite is refused (logged, unchanged).
    void setValue(double value) override;
    // Rewrites the indicator from `lfoValue` while `isLFO`.
    void updateLFOIndicator();

    // The text of a step value by the label's kind.
    std::string textFor(double stepValue) const;
    static std::string showBitDepth(std::int64_t depth);
    // The label's font size that fits its current text into its width.
    CGFloat fittedFontSize() const;

protected:
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;
    double dragThreshold() const noexcept override { return 0.05; }

private:
    void setUpLFOLabel();
    void setUpLFOIndicatorLabel();
    double stepValueOf(double value) const;

    std::shared_ptr<InstrumentParameter> parameter_;
    bool isDestinationLabel_ = false;
    bool isBitRateLabel_ = false;
    bool isLFOModeLabel_ = false;
    ClosedRange<double> stepRange_{-24, 24};
    double stepValue_ = 0;
    bool roundedCorners_ = false;
    std::shared_ptr<UILabel> lfoLabel_;
    std::shared_ptr<UILabel> lfoIndicatorLabel_;
    bool isLFO_ = false;
    double lfoValue_ = 0;
};
