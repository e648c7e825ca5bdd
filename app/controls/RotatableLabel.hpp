#pragma once

#include "platform/uikit/UILabel.hpp"

// A label that can be shown rotated about its centre. Main thread.
class RotatableLabel : public UILabel {
public:
    // Always 0: the angle is only ever written into the transform, never kept.
    int rotation() const noexcept { return 0; }
    // Replaces the label's transform (any scale or translation is lost) by a rotation of
    // `degrees` × π / 180 radians about its centre.
    void setRotation(int degrees);

protected:
    // Takes "rotation" (a whole number of degrees) besides the label's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;
};
