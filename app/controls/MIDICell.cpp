/*
 * Fills a table row from a MIDI input and keeps the row's background clear. The name and open
 * state are read when configure runs, so a later change to the input needs another call.
 */
#include "app/controls/MIDICell.hpp"

void MIDICell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    auto background = UIView::create(CGRect());
    background->setBackgroundColor(UIColor(0, 0, 0, 0));
    setSelectedBackgroundView(std::move(background));
    if (auto label = cellLabel_.lock()) label->setTextColor(UIColor(187 / 255.0, 187 / 255.0, 187 / 255.0));
}

void MIDICell::configure(std::shared_ptr<MIDIInput> input) {
    currentInput_ = std::move(input);
    // Without an input the row keeps its earlier text and check mark.
    if (!currentInput_) return;
    if (auto label = cellLabel_.lock()) label->setText(currentInput_->name);
    setAccessoryType(currentInput_->isOpen ? AccessoryType::checkmark : AccessoryType::none);
}

void MIDICell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    // The open state shows only by the check mark.
    setBackgroundColor(UIColor(0, 0, 0, 0));
}
