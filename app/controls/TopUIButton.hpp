#pragma once

#include "app/controls/ToggleButton.hpp"

#include <string>

// A toggle button drawn as a labelled plate with slightly rounded corners, fitted to the
// view; a touch reports the unchanged value without toggling (its owner lights it by
// setting `value` 1). Main thread.
class TopUIButton : public ToggleButton {
public:
    const std::string& buttonText() const noexcept { return buttonText_; }
    void setButtonText(std::string text) { buttonText_ = std::move(text); }
    int textSize() const noexcept { return textSize_; }
    void setTextSize(int size) { textSize_ = size; }

    void draw(const CGRect& rect) override;

protected:
    // Interface files set "buttonText" and "textSize".
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;
    void touched() override {}

private:
    std::string buttonText_ = "Hello";
    int textSize_ = 13;
};
