#pragma once

#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIView.hpp"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

// A telephone keypad drawn in a fixed 440 by 782 point layout at the view's top left:
// twelve round keys, a green call button, a red busy button and a line of the last ten
// keys pressed. It reports each key going down and up by name ("0" to "9", "*", "#",
// "CALL", "BUSY"). Main thread.
class VLTelephoneView : public UIView {
public:
    using Callback = std::function<void(const std::string& key, const std::string& state)>;

    // `init(frame:callback:)`.
    static std::shared_ptr<VLTelephoneView> create(const CGRect& frame, Callback callback);

    // One key in a 100 by 100 key space: a round face, the letters and the numeral.
    static void drawKey(CGContext& context, const std::string& text, const std::string& numeral, bool isPressed);
    // A key with the numeral only, centred.
    static void drawCenteredKey(CGContext& context, const std::string& numeral, bool isPressed);

    const std::map<std::string, CGRect>& keyRects() const noexcept { return keyRects_; }
    const std::array<std::string, 10>& last10Presses() const noexcept { return last10Presses_; }
    const std::string& currentKey() const noexcept { return currentKey_; }

    void draw(const CGRect& rect) override;
    // Began: the key under the first touch reports "down" (a single-character key joins
    // the history). Ended: that key reports "up". Both redraw; hit areas exist only
    // after the first draw.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

private:
    std::map<std::string, CGRect> keyRects_;
    UIBezierPath callCirclePath_;
    UIBezierPath busyCirclePath_;
    std::array<std::string, 10> last10Presses_{};
    std::string currentKey_;
    Callback callback_ = [](const std::string&, const std::string&) {};
};
