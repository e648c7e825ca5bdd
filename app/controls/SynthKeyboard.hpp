#pragma once

#include "app/controls/VLKeyboardDelegate.hpp"
#include "app/presets/SettingsController.hpp"
#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/UserInterface/VLKeyboardView.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UIView.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The instrument's on-screen piano keyboard: a few octaves of keys and one closing C,
// played by touch in mono, polyphonic or hold mode. It keeps the sounding keys, turns a
// touch into a note and a velocity, and reports every press and release to its delegate
// on channel 0. It takes the MIDI listener's defaults and nothing registers it, so
// incoming MIDI never changes it. Main thread.
class SynthKeyboard : public UIView, public VLMIDIListener {
public:
    // One note found under a touch.
    struct NoteData {
        std::uint8_t noteNumber = 0;
        std::uint8_t noteVelocity = 0;
        bool operator==(const NoteData&) const = default;
    };

    // The note names and slot tables are the kit keyboard's: both keyboards share one layout.
    static constexpr int baseMIDINote = VLKeyboardView::baseMIDINote;
    static constexpr const auto& naturalNotes = VLKeyboardView::naturalNotes;
    static constexpr const auto& notesWithSharps = VLKeyboardView::notesWithSharps;
    // The semitone under each of the 28 equal slots of an octave's top band.
    static constexpr const auto& topKeyNotes = VLKeyboardView::topKeyNotes;
    static constexpr const auto& whiteKeyNotes = VLKeyboardView::whiteKeyNotes;
    static constexpr ClosedRange<double> verticalRange{0.0, 127.0};
    static constexpr double verticalTaper = 1.0;

    // `init(width:height:firstOctave:octaveCount:polyphonic:)`: the frame 0, 0, width,
    // height, both counts stored as given, the octave size computed at once, multiple
    // touches on and the mode taken without releasing anything. Views made from a frame
    // use `UIView::create`, from an archive `UIView::fromArchive`.
    static std::shared_ptr<SynthKeyboard> create(int width, int height, int firstOctave, int octaveCount,
                                                 bool polyphonic);

    // Full octaves drawn; stored as given, a count below 1 draws and reads as 1.
    int octaveCount() const noexcept { return octaveCount_; }
    void setOctaveCount(int count) noexcept { octaveCount_ = count; }
    // The octave of the leftmost C; kept within -1...5, then redrawn.
    int firstOctave() const noexcept { return firstOctave_; }
    void setFirstOctave(int octave);
    double topKeyHeightRatio() const noexcept { return topKeyHeightRatio_; }
    void setTopKeyHeightRatio(double ratio) noexcept { topKeyHeightRatio_ = ratio; }
    // 0: no labels, 1: the C keys, 2: every white key.
    int labelMode() const noexcept { return labelMode_; }
    void setLabelMode(int mode) noexcept { labelMode_ = mode; }
    bool darkMode() const noexcept { return darkMode_; }
    void setDarkMode(bool dark) noexcept { darkMode_ = dark; }

    // Stored only; the keyboard never reads them.
    const UIColor& polyphonicButton() const noexcept { return polyphonicButton_; }
    void setPolyphonicButton(UIColor color) { polyphonicButton_ = std::move(color); }
    const UIColor& keyOnUserColor() const noexcept { return keyOnUserColor_; }
    void setKeyOnUserColor(UIColor color) { keyOnUserColor_ = std::move(color); }
    // The palette of the current mode; every draw stores it again, so a colour set here
    // lasts until the next draw.
    const UIColor& whiteKeyOff() const noexcept { return whiteKeyOff_; }
    void setWhiteKeyOff(UIColor color) { whiteKeyOff_ = std::move(color); }
    const UIColor& blackKeyOff() const noexcept { return blackKeyOff_; }
    void setBlackKeyOff(UIColor color) { blackKeyOff_ = std::move(color); }
    const UIColor& keyOnColor() const noexcept { return keyOnColor_; }
    void setKeyOnColor(UIColor color) { keyOnColor_ = std::move(color); }

    std::shared_ptr<pixtorn::VLKeyboardDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<pixtorn::VLKeyboardDelegate> delegate) { delegate_ = std::move(delegate); }

    // Latch mode: a release ends nothing, a second press of a sounding key ends it.
    // Turning it off releases every note with `allNotesOff()`.
    bool holdMode() const noexcept { return holdMode_; }
    void setHoldMode(bool hold);
    // Every assignment, also of the current value, runs `allNotesOff()`.
    bool polyphonicMode() const noexcept { return polyphonicMode_; }
    void setPolyphonicMode(bool polyphonic);

    std::uint8_t currentVelocity() const noexcept { return currentVelocity_; }
    void setCurrentVelocity(std::uint8_t velocity) noexcept { currentVelocity_ = velocity; }
    KeyboardVelocitySetting velocitySetting() const noexcept { return velocitySetting_; }
    void setVelocitySetting(KeyboardVelocitySetting setting) noexcept { velocitySetting_ = setting; }

    // Width and height of one octave, from the last draw; zero before the first.
    CGSize oneOctaveSize() const noexcept { return oneOctaveSize_; }
    double xOffset() const noexcept { return xOffset_; }
    double topKeyWidthIncrease() const noexcept { return topKeyWidthIncrease_; }
    const std::set<std::uint8_t>& onKeys() const noexcept { return onKeys_; }
    const std::set<std::uint8_t>& touchedNotes() const noexcept { return touchedNotes_; }

    // The note under each touch, in the set's order; touches over no note are skipped.
    std::vector<NoteData> notesFromTouches(const UITouchSet& touches) const;
    // The note under a point and its velocity, or none: outside the bounds, before the
    // first draw, or outside 0...127.
    std::optional<NoteData> noteFromTouchLocation(CGPoint location) const;
    // The velocity of a touch at a height on the key of `note`, as `velocitySetting` reads it.
    double velocityFromTouchLocation(CGPoint location, std::uint8_t note) const;

    // Key bookkeeping, each followed by a redraw request.
    void pressAdded(std::uint8_t note, std::uint8_t velocity, bool sendToDelegate);
    void pressRemoved(std::uint8_t note, const std::optional<UITouchSet>& touches, bool sendToDelegate);
    // Releases every sounding key with a report, then tells the delegate once.
    void allNotesOff();

    // Fills of white key `key` (0...6) and top slot `slot` (0...27) of an octave index;
    // each first stores the palette of the current mode.
    UIColor whiteKeyColor(int key, int octaveNumber);
    UIColor topKeyColor(int slot, int octaveNumber);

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
    void addLabels(int key, int octaveNumber, const CGRect& whiteKeysRect);
    void verifyTouches(const std::optional<UITouchSet>& touches);
    bool isOn(long note) const;
    void sendNoteOn(std::uint8_t note, std::uint8_t velocity);
    void sendNoteOff(std::uint8_t note);

    int octaveCount_ = 2;
    int firstOctave_ = 3;
    double topKeyHeightRatio_ = 0.53;
    int labelMode_ = 2;
    UIColor polyphonicButton_ = UIColor(1, 1, 1, 1);
    UIColor whiteKeyOff_ = UIColor(1, 1, 1, 1);
    UIColor blackKeyOff_ = UIColor(0.0667, 0.0667, 0.0667, 1);
    UIColor keyOnUserColor_ = UIColor(0.7887, 0.7888, 0.7887, 1);
    UIColor keyOnColor_ = UIColor(0.6667, 0.6667, 0.6667, 1);
    bool darkMode_ = false;
    std::weak_ptr<pixtorn::VLKeyboardDelegate> delegate_;
    CGSize oneOctaveSize_{0, 0};
    double xOffset_ = 1.0;
    std::set<std::uint8_t> onKeys_;
    double topKeyWidthIncrease_ = 4.0;
    bool holdMode_ = false;
    std::set<std::uint8_t> touchedNotes_;
    bool polyphonicMode_ = false;
    std::uint8_t currentVelocity_ = 70;
    KeyboardVelocitySetting velocitySetting_ = KeyboardVelocitySetting::fixed;
    // The labels' font of the current draw pass.
    UIFont labelFont_ = UIFont::systemFont(14);
};
