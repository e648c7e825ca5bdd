#pragma once

#include "platform/uikit/UIColor.hpp"

#include <map>
#include <vector>

// The two themes of the kit, in this order.
enum class VLTheme : int { basic = 0, midnight = 1 };

// The kit's single source of theme colours: background and text colour of the current
// theme, a cycle of accent colours handed out one after another, and the on and off
// state colours. The shared instance is created once; everything else runs on the main
// thread and is not guarded.
class VLStylist {
public:
    // A stylist with the initial values; controls use `sharedInstance()`.
    VLStylist();

    // The one stylist of the process, created on first access. Any thread.
    static VLStylist& sharedInstance();

    // Assigning stores the theme only; controls read it the next time they ask.
    VLTheme theme() const noexcept { return theme_; }
    void setTheme(VLTheme theme) noexcept { theme_ = theme; }

    UIColor bgColor() const { return bgColors_.at(theme_); }
    UIColor fontColor() const { return fontColors_.at(theme_); }

    // Moves the counter on (wrapping at the end of the current theme's cycle) and
    // returns the cycle's colour there: a fresh stylist starts at position 1.
    UIColor nextColor();

    // The position of the colour handed out last.
    int counter() const noexcept { return counter_; }

    // The opaque grey a control draws with when it has no colour of its own: white
    // level `midnightWhite` under `midnight`, `basicWhite` under `basic`, read now.
    UIColor themeGrey(CGFloat midnightWhite, CGFloat basicWhite) const {
        return UIColor::white(theme_ == VLTheme::midnight ? midnightWhite : basicWhite);
    }

    static UIColor colorForTrueValue() { return UIColor(35 / 255.0, 206 / 255.0, 92 / 255.0); }
    static UIColor colorForFalseValue() { return UIColor(1, 22 / 255.0, 22 / 255.0); }

private:
    VLTheme theme_ = VLTheme::midnight;
    std::map<VLTheme, UIColor> bgColors_;
    std::map<VLTheme, UIColor> fontColors_;
    std::map<VLTheme, std::vector<UIColor>> colorCycle_;
    int counter_ = 0;
};
