#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The common base of the kit's value controls: one numeric value of a named property,
// the range and taper that map it to a normalised drawing position `val` (beyond 0...1 for a
// value beyond the range, which an allowed value or a range change can leave), a format for
// showing it, an optional set of allowed values and a callback for changed values. It
// draws nothing itself; subclasses turn touches into values and draw from its fields.
// Main thread.
class VLPropertyControl : public UIView {
public:
    using Callback = std::function<void(double)>;

    // `init(property:value:range:taper:format:frame:callback:)`: the given value is
    // stored neither clamped nor snapped; `val` is its normalised position. An inverted
    // or non-finite range is refused (logged) and the control keeps 0...1.
    static std::shared_ptr<VLPropertyControl> create(const std::string& property, double value,
                                                     ClosedRange<double> range, double taper,
                                                     const std::string& format, const CGRect& frame,
                                                     Callback callback);

    double value() const noexcept { return value_; }
    // Clamps into the range, snaps to `discreteValues`, recomputes `val`, redraws; never
    // calls the callback.
    void setValue(double value);
    double val() const noexcept { return val_; }
    // Stores the position and redraws; `value` is not changed.
    void setVal(double val);
    ClosedRange<double> range() const noexcept { return range_; }
    // Recomputes `val` from the unchanged value and redraws. An inverted or non-finite
    // range is refused (logged) and the last valid range stays.
    bool setRange(ClosedRange<double> range);
    double taper() const noexcept { return taper_; }
    void setTaper(double taper) noexcept { taper_ = taper; }
    const std::string& property() const noexcept { return property_; }
    void setProperty(std::string property) { property_ = std::move(property); }
    const std::string& format() const noexcept { return format_; }
    void setFormat(std::string format) { format_ = std::move(format); }
    CGFloat fontSize() const noexcept { return fontSize_; }
    void setFontSize(CGFloat size) noexcept { fontSize_ = size; }
    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    const std::vector<double>& discreteValues() const noexcept { return discreteValues_; }
    void setDiscreteValues(std::vector<double> values) { discreteValues_ = std::move(values); }
    bool isDragging() const noexcept { return isDragging_; }
    void setIsDragging(bool dragging) noexcept { isDragging_ = dragging; }
    CGPoint lastTouch() const noexcept { return lastTouch_; }
    void setLastTouch(CGPoint point) noexcept { lastTouch_ = point; }

    // Sets `value` to a random number of the range (the value update runs) and returns
    // the result; the callback is not called.
    double randomize();

    // Began: dragging, then handled as a move. Moved: a redraw. Ended: dragging stops
    // when the set holds a touch.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

protected:
    // Makes a `T`, lets `prepare` set its own fields, runs the designated initialiser
    // and clears the background: the coloured initialisers of the subclasses.
    template <class T, class Prepare>
    static std::shared_ptr<T> makeControl(const std::string& property, double value, ClosedRange<double> range,
                                          double taper, const std::string& format, const CGRect& frame,
                                          Callback callback, Prepare prepare) {
        platform::uikitRequireMainThread("VLPropertyControl::create");
        auto control = platform::makeUIObject<T>();
        prepare(*control);
        static_cast<VLPropertyControl&>(*control).initWithProperty(property, value, range, taper, format, frame,
                                                                   std::move(callback));
        control->setBackgroundColor(UIColor::clear());
        return control;
    }
    // What the archive initialisers of the subclasses add: clear background, interaction
    // on, a redraw on bounds changes.
    void prepareArchivedControl();
    // The designated initialiser subclasses call once their own fields are set.
    void initWithProperty(const std::string& property, double value, ClosedRange<double> range, double taper,
                          const std::string& format, const CGRect& frame, Callback callback);
    // Takes "value", "property", "format" and "fontSize", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    static bool isValidRange(ClosedRange<double> range) noexcept;

    double initialValue_ = 0;
    double value_ = 0;
    double val_ = 0;
    ClosedRange<double> range_{0, 1};
    double taper_ = 1;
    std::string property_ = "Property";
    std::string format_ = "%0.3f";
    CGFloat fontSize_ = 20;
    Callback callback_ = [](double) {};
    std::vector<double> discreteValues_;
    bool isDragging_ = false;
    CGPoint lastTouch_{0, 0};
};
