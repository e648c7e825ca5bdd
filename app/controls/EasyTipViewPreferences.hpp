#pragma once

#include "platform/uikit/CGAffineTransform.hpp"
#include "platform/uikit/NSTextAttributes.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIEdgeInsets.hpp"
#include "platform/uikit/UIFont.hpp"

// Which edge of the tooltip bubble carries the arrow, with its raw values; `any` lets
// the tip choose and is laid out like `top`.
enum class EasyTipArrowPosition : int { any = 0, top = 1, bottom = 2, right = 3, left = 4 };

// The case's name: "any", "top", "bottom", "right", "left".
const char* easyTipArrowPositionName(EasyTipArrowPosition position) noexcept;

// Everything about a tooltip's look and motion; made without arguments it holds the
// defaults. Plain value.
struct EasyTipPreferences {
    struct Drawing {
        CGFloat cornerRadius = 5;
        CGFloat arrowHeight = 5;
        CGFloat arrowWidth = 10;
        UIColor foregroundColor = UIColor::whiteColor();
        UIColor backgroundColor = UIColor::red();
        EasyTipArrowPosition arrowPosition = EasyTipArrowPosition::any;
        NSTextAlignment textAlignment = NSTextAlignment::center;
        CGFloat borderWidth = 0;
        UIColor borderColor = UIColor::clear();
        UIFont font = UIFont::systemFont(15);
        UIColor shadowColor = UIColor::clear();
        CGSize shadowOffset{0, 0};
        CGFloat shadowRadius = 0;
        CGFloat shadowOpacity = 0;
    };
    struct Positioning {
        UIEdgeInsets bubbleInsets{1, 1, 1, 1};
        UIEdgeInsets contentInsets{10, 10, 10, 10};
        CGFloat maxWidth = 200;
    };
    struct Animating {
        CGAffineTransform dismissTransform = CGAffineTransform::scale(0.1, 0.1);
        CGAffineTransform showInitialTransform = CGAffineTransform::scale(0, 0);
        CGAffineTransform showFinalTransform = CGAffineTransform::identity();
        CGFloat springDamping = 0.7;
        CGFloat springVelocity = 0.7;
        CGFloat showInitialAlpha = 0;
        CGFloat dismissFinalAlpha = 0;
        double showDuration = 0.7;
        double dismissDuration = 0.7;
        bool dismissOnTap = true;
    };

    Drawing drawing;
    Positioning positioning;
    Animating animating;

    // A visible outline: a width above 0 in a colour other than clear.
    bool hasBorder() const { return drawing.borderWidth > 0 && !(drawing.borderColor == UIColor::clear()); }
    // A visible shadow: an opacity above 0 in a colour other than clear.
    bool hasShadow() const { return drawing.shadowOpacity > 0 && !(drawing.shadowColor == UIColor::clear()); }
};
