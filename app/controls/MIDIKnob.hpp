#pragma once

#include "app/controls/Knob.hpp"
#include "app/controls/MIDILearnable.hpp"
#include "app/controls/ParameterController.hpp"

#include <functional>
#include <memory>

// The knob a panel binds to one instrument parameter and that takes part in MIDI learn:
// in learn mode a touch flips `isActive`, restyles the overlay (the hotspot) and, when
// the knob becomes active, posts "MIDIKnobTouched" on the application's notification
// centre (no object) and calls `midiLearnCallback`. Dragging still turns the knob in
// learn mode. Main thread.
class MIDIKnob : public Knob, public ParameterController, public MIDILearnable {
public:
    using Callback = Knob::Callback;

    std::shared_ptr<InstrumentParameter> parameter() const override { return parameter_; }
    void setParameter(std::shared_ptr<InstrumentParameter> parameter) override { parameter_ = std::move(parameter); }
    const Callback& callback() const override { return Knob::callback(); }
    void setCallback(Callback callback) override { Knob::setCallback(std::move(callback)); }

    const std::function<void()>& midiLearnCallback() const noexcept { return midiLearnCallback_; }
    void setMidiLearnCallback(std::function<void()> callback);
    const std::shared_ptr<UIView>& hotspotView() const noexcept { return hotspotView_; }
    bool hasHotSpot() const noexcept { return hasHotSpot_; }
    void setHasHotSpot(bool value) { hasHotSpot_ = value; }

    bool isActive() const override { return isActive_; }
    void setIsActive(bool active) override { isActive_ = active; }
    std::uint8_t midiCC() const override { return midiCC_; }
    void setMidiCC(std::uint8_t controller) override { midiCC_ = controller; }
    bool midiLearnMode() const override { return midiLearnMode_; }
    void setMidiLearnMode(bool on) override { midiLearnMode_ = on; }

    // Puts a new overlay over the knob's bounds as they are now (it is never resized
    // afterwards) as its topmost subview; faint while no controller is assigned.
    virtual void addHotspot();
    // Restyles the overlay's border from `isActive`; an active knob announces itself.
    void updateHotspot();

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;

private:
    std::shared_ptr<InstrumentParameter> parameter_;
    std::function<void()> midiLearnCallback_ = [] {};
    std::shared_ptr<UIView> hotspotView_;
    bool hasHotSpot_ = false;
    bool isActive_ = false;
    std::uint8_t midiCC_ = kNoController;
    bool midiLearnMode_ = false;
};
