#pragma once

#include "platform/uikit/UIView.hpp"

// The spinning-wheel picker: a placeholder with no data source of its own that draws a
// plain frame and takes no input. Main thread.
class UIPickerView : public UIView {
public:
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
};
