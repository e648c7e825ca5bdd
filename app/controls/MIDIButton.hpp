#pragma once

#include "app/controls/ToggleButton.hpp"

#include <cstdint>
#include <memory>

// A toggle button that carries the MIDI-learn state of a learnable control; it looks
// and toggles as a toggle button. Main thread.
class MIDIButton : public ToggleButton {
public:
    MIDIButton();

    // Learned numbers; 255 is none.
    std::uint8_t midiCC() const noexcept { return midiCC_; }
    void setMidiCC(std::uint8_t cc) { midiCC_ = cc; }
    std::uint8_t midiPC() const noexcept { return midiPC_; }
    void setMidiPC(std::uint8_t pc) { midiPC_ = pc; }
    std::uint8_t midiControlNote() const noexcept { return midiControlNote_; }
    void setMidiControlNote(std::uint8_t note) { midiControlNote_ = note; }
    bool midiLearnMode() const noexcept { return midiLearnMode_; }
    void setMidiLearnMode(bool on) { midiLearnMode_ = on; }
    bool isActive() const noexcept { return isActive_; }
    void setIsActive(bool active) { isActive_ = active; }
    const std::shared_ptr<UIView>& hotspotView() const noexcept { return hotspotView_; }
    void setHotspotView(std::shared_ptr<UIView> view) { hotspotView_ = std::move(view); }

private:
    std::uint8_t midiCC_ = 255;
    std::uint8_t midiPC_ = 255;
    std::uint8_t midiControlNote_ = 255;
    bool midiLearnMode_ = false;
    bool isActive_ = false;
    std::shared_ptr<UIView> hotspotView_;
};
