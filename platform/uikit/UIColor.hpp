#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <memory>

class UIImage;

// A colour: red, green, blue and alpha components, or a pattern made of an image.
// Components are kept exactly as given, even outside 0...1 (colour arithmetic may
// leave the range); drawing clamps them. A pattern colour reports no components.
// Immutable value; any thread.
class UIColor {
public:
    // Components as the drawing code uses them: clamped to 0...1.
    struct RGBA {
        double red, green, blue, alpha;
    };

    UIColor(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1.0);

    // A grey of the given brightness.
    static UIColor white(CGFloat white, CGFloat alpha = 1.0);
    // A colour that tiles `image` (none drawn when the image is null).
    static UIColor patternImage(std::shared_ptr<const UIImage> image);

    // Named colours.
    static UIColor black();
    static UIColor darkGray();
    static UIColor lightGray();
    static UIColor whiteColor();
    static UIColor gray();
    static UIColor red();
    static UIColor green();
    static UIColor blue();
    static UIColor cyan();
    static UIColor yellow();
    static UIColor magenta();
    static UIColor orange();
    static UIColor purple();
    static UIColor brown();
    static UIColor clear();
    static UIColor systemBlue();
    static UIColor systemRed();
    static UIColor systemGreen();
    static UIColor systemOrange();
    static UIColor systemYellow();
    static UIColor systemGray();
    static UIColor label();
    static UIColor systemBackground();

    // The components as given; false (and nothing written) for a pattern colour.
    bool getRed(CGFloat& red, CGFloat& green, CGFloat& blue, CGFloat& alpha) const noexcept;
    // The brightness as the mean of red, green and blue; false for a pattern colour.
    bool getWhite(CGFloat& white, CGFloat& alpha) const noexcept;

    // The same colour with another alpha (a pattern keeps its image).
    UIColor withAlphaComponent(CGFloat alpha) const;

    bool isPattern() const noexcept { return isPattern_; }
    const std::shared_ptr<const UIImage>& pattern() const noexcept { return pattern_; }
    CGFloat alphaComponent() const noexcept { return alpha_; }
    // The components clamped to 0...1, non-finite ones read as 0 (a pattern reads its alpha only).
    RGBA clamped() const noexcept;

    bool operator==(const UIColor& other) const noexcept;

private:
    UIColor() = default;

    CGFloat red_ = 0, green_ = 0, blue_ = 0, alpha_ = 1;
    std::shared_ptr<const UIImage> pattern_;
    bool isPattern_ = false;
};
