#pragma once

#include "platform/uikit/UICollectionViewCell.hpp"
#include "platform/uikit/UILabel.hpp"

#include <memory>

// A browser item showing one name: a rounded cell whose selected background is lit in
// the selection blue with a border, and whose label turns white while selected. The
// archive connects the label (the second argument of `UIView::fromArchive`); a cell
// without one skips the colour change. Main thread.
class PickerCell : public UICollectionViewCell {
public:
    PickerCell() = default;
    explicit PickerCell(std::weak_ptr<UILabel> soundLabel) : soundLabel_(std::move(soundLabel)) {}

    std::shared_ptr<UILabel> soundLabel() const { return soundLabel_.lock(); }
    void setSoundLabel(std::weak_ptr<UILabel> label) { soundLabel_ = std::move(label); }

    void setSelected(bool selected) override;

protected:
    // The selected background's border, the label's grey while not selected.
    struct Look {
        CGFloat borderWidth;
        UIColor borderColor;
        UIColor textColor;
    };
    virtual Look look() const = 0;
    void awakeFromNib() override;

private:
    std::weak_ptr<UILabel> soundLabel_;
};

// The sound browser's item: one sampled sound's name.
class PCMPickerCell : public PickerCell {
public:
    using PickerCell::PickerCell;

protected:
    Look look() const override;
};

// The item of the preset, sound and destination browsers; on a phone its label's font
// is 12 points whatever the archive gives.
class PresetPickerCell : public PickerCell {
public:
    using PickerCell::PickerCell;

protected:
    Look look() const override;
    void awakeFromNib() override;
};
