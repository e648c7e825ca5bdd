#pragma once

#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/UserInterface/VLKeyboardDelegate.hpp"
#include "platform/uikit/UIView.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The kit's on-screen piano keyboard: a row of octaves of white and black keys and one
// closing key, played by touch, monophonically (the highest key still held sounds again
// when the current one is released) or polyphonically. It keeps the keys that are down,
// reports each key that goes down or up to its delegate, and lights keys from code
// without a report. It reacts to no MIDI message. Main thread.
class VLKeyboardView : public UIView, public VLMIDIListener {
public:
    static constexpr int baseMIDINote = 24;
    static constexpr std::array<const char*, 7> naturalNotes{"C", "D", "E", "F", "G", "A", "B"};
    static constexpr std::array<const char*, 12> notesWithSharps{"C", "C#", "D", "D#", "E", "F",
                                                                 "F#", "G", "G#", "A", "A#", "B"};
    // The semitone of each of the 28 equal slots of an octave's black-key band.
    static constexpr std::array<int, 28> topKeyNotes{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5,
                                                     5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 11};
    static constexpr std::array<int, 7> whiteKeyNotes{0, 2, 4, 5, 7, 9, 11};

    // `init(width:height:firstOctave:octaveCount:polyphonic:)`: the frame 0, 0, width,
    // height, the octave size computed at once, multiple touches on; the mode is stored
    // without releasing anything. Views made from a frame use `UIView::create`.
    static std::shared_ptr<VLKeyboardView> create(int width, int height, int firstOctave, int octaveCount,
                                                  bool polyphonic);

    // Stored only; shown at the next redraw. A count below 1 draws and reads as 1.
    int octaveCount() const noexcept { return octaveCount_; }
    void setOctaveCount(int count) noexcept { octaveCount_ = count; }
    int firstOctave() const noexcept { return firstOctave_; }
    void setFirstOctave(int octave) noexcept { firstOctave_ = octave; }
    double topKeyHeightRatio() const noexcept { return topKeyHeightRatio_; }
    void setTopKeyHeightRatio(double ratio) noexcept { topKeyHeightRatio_ = ratio; }
    // Named for a polyphony button; this view draws none and never reads it.
    const UIColor& polyphonicButton() const noexcept { return polyphonicButton_; }
    void setPolyphonicButton(UIColor color) { polyphonicButton_ = std::move(color); }
    const UIColor& whiteKeyOff() const noexcept { return whiteKeyOff_; }
    void setWhiteKeyOff(UIColor color) { whiteKeyOff_ = std::move(color); }
    const UIColor& blackKeyOff() const noexcept { return blackKeyOff_; }
    void setBlackKeyOff(UIColor color) { blackKeyOff_ = std::move(color); }
    const UIColor& keyOnColor() const noexcept { return keyOnColor_; }
    void setKeyOnColor(UIColor color) { keyOnColor_ = std::move(color); }
    std::shared_ptr<VLKeyboardDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VLKeyboardDelegate> delegate) { delegate_ = std::move(delegate); }

    // Every assignment, also of the current value, releases each key that is down with a
    // report and redraws; keys lit from code stay in `programmaticOnKeys`.
    bool polyphonicMode() const noexcept { return polyphonicMode_; }
    void setPolyphonicMode(bool polyphonic);

    // Width and height of one octave, recomputed at every draw; zero before the first.
    CGSize oneOctaveSize() const noexcept { return oneOctaveSize_; }
    double xOffset() const noexcept { return xOffset_; }
    const std::set<std::uint8_t>& onKeys() const noexcept { return onKeys_; }
    const std::set<std::uint8_t>& programmaticOnKeys() const noexcept { return programmaticOnKeys_; }

    // Light or unlight a key from code, without telling the delegate.
    void programmaticNoteOn(std::uint8_t note);
    void programmaticNoteOff(std::uint8_t note);

    // The note under a point of the view, or none: outside the bounds, before the first
    // draw, or outside 0...127.
    std::optional<std::uint8_t> noteFromTouchLocation(CGPoint location) const;
    // The note under each touch, in order; touches over no note are skipped.
    std::vector<std::uint8_t> notesFromTouches(const UITouchSet& touches) const;
    // Puts a key down; in monophonic mode first releases every other key.
    void pressAdded(std::uint8_t note);
    // Releases a key; in monophonic mode re-presses the highest other key under `touches`.
    void pressRemoved(std::uint8_t note, const UITouchSet& touches = {});
    // Releases the keys that no touch is over, except those lit from code.
    void verifyTouches(const UITouchSet& touches);

    // Fills of a white key (0...6) and a black-key band slot (0...27) of an octave.
    UIColor whiteKeyColor(int key, int octaveNumber) const;
    UIColor topKeyColor(int slot, int octaveNumber) const;

    CGSize intrinsicContentSize() const override { return {1024, 84}; }
    bool requiresConstraintBasedLayout() const override { return true; }
    void prepareForInterfaceBuilder();

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    int effectiveOctaveCount() const noexcept { return octaveCount_ < 1 ? 1 : octaveCount_; }
    void computeOctaveSize();
    void drawOctaveCanvas(int octaveNumber);
    bool isOn(int note) const;
    void sendNoteOn(std::uint8_t note);
    void sendNoteOff(std::uint8_t note);

    int octaveCount_ = 2;
    int firstOctave_ = 4;
    double topKeyHeightRatio_ = 0.55;
    UIColor polyphonicButton_ = UIColor::white(1);
    UIColor whiteKeyOff_ = UIColor::white(1);
    UIColor blackKeyOff_ = UIColor::black();
    UIColor keyOnColor_ = UIColor::red();
    std::weak_ptr<VLKeyboardDelegate> delegate_;
    CGSize oneOctaveSize_{0, 0};
    double xOffset_ = 1;
    std::set<std::uint8_t> onKeys_;
    std::set<std::uint8_t> programmaticOnKeys_;
    bool polyphonicMode_ = false;
};
