#pragma once

#include "app/Audio/MIDIInput.hpp"
#include "platform/uikit/UITableViewCell.hpp"

#include <memory>

// A row of the MIDI inputs table: the input's name, and a check mark while the input is
// open. Selection shows no colour. The archive connects the label (the second argument
// of `UIView::fromArchive`). Main thread.
class MIDICell : public UITableViewCell {
public:
    MIDICell() = default;
    explicit MIDICell(std::weak_ptr<UILabel> cellLabel) : cellLabel_(std::move(cellLabel)) {}

    std::shared_ptr<UILabel> cellLabel() const { return cellLabel_.lock(); }
    void setCellLabel(std::weak_ptr<UILabel> label) { cellLabel_ = std::move(label); }
    const std::shared_ptr<MIDIInput>& currentInput() const noexcept { return currentInput_; }

    // Shows `input`: its name in the label and the check mark when it is open.
    void configure(std::shared_ptr<MIDIInput> input);

    void setSelected(bool selected, bool animated) override;

protected:
    void awakeFromNib() override;

private:
    std::weak_ptr<UILabel> cellLabel_;
    std::shared_ptr<MIDIInput> currentInput_;
};
