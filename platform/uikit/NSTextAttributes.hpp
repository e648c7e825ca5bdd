#pragma once

#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

// Horizontal placement of lines of text, with the platform's raw values.
enum class NSTextAlignment : int { left = 0, center = 1, right = 2, justified = 3, natural = 4 };

// How text that does not fit its width is broken, with the platform's raw values.
enum class NSLineBreakMode : int {
    byWordWrapping = 0,
    byCharWrapping = 1,
    byClipping = 2,
    byTruncatingHead = 3,
    byTruncatingTail = 4,
    byTruncatingMiddle = 5,
};

// How a string is drawn: font, colour, alignment and line breaking. Plain value.
struct NSTextAttributes {
    UIFont font = UIFont::systemFont(UIFont::systemFontSize());
    UIColor color = UIColor::black();
    NSTextAlignment alignment = NSTextAlignment::natural;
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;

    bool operator==(const NSTextAttributes&) const = default;
};
