/*
 * Turns touches on a drawn piano keyboard into note calls on a delegate and colours the keys that
 * are on. The touch handlers look up the note under a point, then press or release it, which
 * updates `onKeys_` and tells the delegate; the next draw pass reads the same set. `touchedNotes_`
 * separately records what fingers have pressed, and `verifyTouches` compares it with the event's
 * touches to release what no finger covers. Hit testing and drawing share `oneOctaveSize_`, so it
 * has to be computed from the current frame before a touch can find a key.
 */
#include "app/controls/SynthKeyboard.hpp"

#include "app/controls/StyleKit.hpp"
#include "framework/Common/Internals/Taper.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/NSStringDrawing.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIDevice.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr std::uint8_t kChannel = 0;

// No event yields no set, and `verifyTouches` then treats every note in `touchedNotes_` as
// released.
std::optional<UITouchSet> allTouches(const UIEvent* event) {
    if (!event) return std::nullopt;
    return event->allTouches();
}

bool isWhiteSemitone(int semitone) {
    return std::find(SynthKeyboard::whiteKeyNotes.begin(), SynthKeyboard::whiteKeyNotes.end(), semitone) !=
           SynthKeyboard::whiteKeyNotes.end();
}

// A slot index from a position inside the octave: truncated, never below 0 nor past
// the last slot.
std::size_t slotIndex(double position, double slotWidth, std::size_t slots) {
    const double index = std::trunc(position / slotWidth);
    // Written as a negation so that NaN, as from 0 / 0, also gives slot 0 before the cast to an
    // unsigned type. With seven slots 20 wide, position 139 gives slot 6, and 140 is held at 6 as
    // well.
    if (!(index > 0)) return 0;
    return std::min(static_cast<std::size_t>(index), slots - 1);
}

} // namespace

std::shared_ptr<SynthKeyboard> SynthKeyboard::create(int width, int height, int firstOctave, int octaveCount,
                                                      bool polyphonic) {
    platform::uikitRequireMainThread("SynthKeyboard::create");
    auto view = platform::makeUIObject<SynthKeyboard>();
    view->octaveCount_ = octaveCount;
    view->firstOctave_ = firstOctave;
    view->SynthKeyboard::initWithFrame(CGRect(0, 0, width, height));
    // Needs the octave count and the frame set above, as it divides the width by the count.
    view->computeOctaveSize();
    // A new keyboard sounds nothing yet, so the mode is taken without an all-notes-off.
    view->polyphonicMode_ = polyphonic;
    view->setNeedsDisplay();
    return view;
}

void SynthKeyboard::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setMultipleTouchEnabled(true);
}

bool SynthKeyboard::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    setMultipleTouchEnabled(true);
    return true;
}

bool SynthKeyboard::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "octaveCount") return platform::archivedNumber(value, octaveCount_);
    if (key == "firstOctave") {
        int octave = 0;
        if (!platform::archivedNumber(value, octave)) return false;
        // Goes through the setter so that the archived number is clamped too: 7 becomes 5.
        setFirstOctave(octave);
        return true;
    }
    if (key == "topKeyHeightRatio") return platform::archivedNumber(value, topKeyHeightRatio_);
    if (key == "labelMode") return platform::archivedNumber(value, labelMode_);
    if (key == "polyphonicButton") return vlkit::archivedColor(value, polyphonicButton_);
    if (key == "whiteKeyOff") return vlkit::archivedColor(value, whiteKeyOff_);
    if (key == "blackKeyOff") return vlkit::archivedColor(value, blackKeyOff_);
    if (key == "keyOnUserColor") return vlkit::archivedColor(value, keyOnUserColor_);
    if (key == "darkMode") return platform::archivedNumber(value, darkMode_);
    return UIView::setArchivedValue(key, value);
}

void SynthKeyboard::prepareForInterfaceBuilder() {
    computeOctaveSize();
    layer().setNeedsDisplayOnBoundsChange(true);
    setClipsToBounds(true);
}

void SynthKeyboard::setFirstOctave(int octave) {
    firstOctave_ = std::clamp(octave, -1, 5);
    setNeedsDisplay();
}

void SynthKeyboard::setHoldMode(bool hold) {
    const bool wasHolding = holdMode_;
    holdMode_ = hold;
    // Latched keys have no finger whose lifting would end them, so leaving hold mode has to
    // silence them here.
    if (wasHolding && !hold) allNotesOff();
}

void SynthKeyboard::setPolyphonicMode(bool polyphonic) {
    polyphonicMode_ = polyphonic;
    // Ends the notes even if the mode is unchanged, so mono mode does not begin with several keys
    // on.
    allNotesOff();
}

// One octave is the width divided by the count, less room for the closing key; every
// step truncates on integers.
void SynthKeyboard::computeOctaveSize() {
    const int w = static_cast<int>(frame().size.width);
    const int h = static_cast<int>(frame().size.height);
    const int n = effectiveOctaveCount();
    // For a width of 700 and two octaves this is 700 / 2 − 700 / 28 = 350 − 25 = 325, which leaves
    // 50 points at the right for the closing key.
    oneOctaveSize_ = CGSize(static_cast<double>(w / n - w / (7 * n * n)), static_cast<double>(h));
}

void SynthKeyboard::sendNoteOn(std::uint8_t note, std::uint8_t velocity) {
    // The lock fails once the delegate is gone; the call is then dropped, while `onKeys_` still
    // follows the touches.
    if (auto d = delegate_.lock()) d->noteOn(note, velocity, kChannel);
}

void SynthKeyboard::sendNoteOff(std::uint8_t note) {
    if (auto d = delegate_.lock()) d->noteOff(note, kChannel);
}

std::optional<SynthKeyboard::NoteData> SynthKeyboard::noteFromTouchLocation(CGPoint p) const {
    if (!bounds().contains(p)) return std::nullopt;
    const double w = oneOctaveSize_.width, h = oneOctaveSize_.height;
    // Before the first draw (or on a view too narrow for a key) there is no octave to
    // divide by, so nothing is pressed.
    if (!(w > 0)) return std::nullopt;
    // With octaves 280 wide, a distance of 430 is octave 1 with 150 left over. Low on the keyboard
    // that is white slot 3 of seven (150 / 40), higher up it is top slot 15 of 28 (150 / 10).
    const double d = p.x - xOffset_;
    const long octave = static_cast<long>(std::trunc(d / w));
    const double q = d - w * static_cast<double>(octave);
    int semitone = 0;
    if (p.y > h * topKeyHeightRatio_)
        semitone = whiteKeyNotes[slotIndex(q, w / 7, whiteKeyNotes.size())];
    else
        semitone = topKeyNotes[slotIndex(q, w / 28, topKeyNotes.size())];
    long note = (firstOctave_ + octave) * 12 + semitone + baseMIDINote;
    // The top slots over the closing C read as that C. The slot arithmetic is kept past
    // it: in the last points of the right edge a low touch lies in the next white slot
    // and gives the D after the closing C, as the lookup has always answered.
    const long closingC = static_cast<long>(firstOctave_ + effectiveOctaveCount()) * 12 + baseMIDINote;
    if (note == closingC + 1) note = closingC;
    // Notes are 8-bit MIDI numbers: anything outside 0...127 would wrap into another note.
    if (note < 0 || note > 127) return std::nullopt;
    const auto noteNumber = static_cast<std::uint8_t>(note);
    std::uint8_t velocity = currentVelocity_;
    if (velocitySetting_ != KeyboardVelocitySetting::fixed)
        velocity = static_cast<std::uint8_t>(velocityFromTouchLocation(p, noteNumber));
    return NoteData{noteNumber, velocity};
}

double SynthKeyboard::velocityFromTouchLocation(CGPoint p, std::uint8_t note) const {
    // A white key is measured over the whole view and a black one over the top zone, so both cover
    // the full fraction from end to end.
    const double keyHeight = isWhiteSemitone(note % 12) ? bounds().size.height : oneOctaveSize_.height * topKeyHeightRatio_;
    // The fraction is 1 at the top of the key and 0 at its lower end; a point beyond either end is
    // clamped.
    const double f = ClosedRange<double>{0, 1}.clamp(1 - p.y / keyHeight);
    const double v = denormalized(f, verticalRange, verticalTaper);
    // Normal mode subtracts from the upper bound, so a larger `v` gives a smaller velocity; the
    // other settings that reach this point use `v` as it is.
    if (velocitySetting_ == KeyboardVelocitySetting::normal) return verticalRange.upperBound - v;
    return v;
}

std::vector<SynthKeyboard::NoteData> SynthKeyboard::notesFromTouches(const UITouchSet& touches) const {
    std::vector<NoteData> notes;
    // Keeps the order of the touches, on which `pressRemoved` relies when it takes the last one.
    // Points off the keys are left out, and two fingers on one key give two entries.
    for (const auto& touch : touches)
        if (auto note = noteFromTouchLocation(touch->location(this))) notes.push_back(*note);
    return notes;
}

void SynthKeyboard::pressAdded(std::uint8_t note, std::uint8_t velocity, bool sendToDelegate) {
    // Remembers that this press has just switched the key off, or the insertion below would switch
    // it straight on again.
    bool wasOn = false;
    // A second press of a held key ends it.
    if (holdMode_ && onKeys_.contains(note)) {
        onKeys_.erase(note);
        sendNoteOff(note);
        setNeedsDisplay();
        wasOn = true;
    }
    // In mono mode the other keys end before the new one sounds.
    if (!polyphonicMode_) {
        // The loop walks a copy because erasing from `onKeys_` would invalidate an iterator
        // standing on the erased key.
        const std::set<std::uint8_t> snapshot = onKeys_;
        for (std::uint8_t key : snapshot) {
            if (key == note) continue;
            onKeys_.erase(key);
            sendNoteOff(key);
            setNeedsDisplay();
        }
    }
    // A key that is already on is not sent again, so a second finger on it does not restart the
    // note. `sendToDelegate` governs this note-on alone; the note-offs above go out regardless.
    if (!onKeys_.contains(note) && !wasOn) {
        onKeys_.insert(note);
        if (sendToDelegate) sendNoteOn(note, velocity);
    }
    setNeedsDisplay();
}

void SynthKeyboard::pressRemoved(std::uint8_t note, const std::optional<UITouchSet>& touches, bool sendToDelegate) {
    if (!onKeys_.contains(note)) return;
    // Erased before the fallback below, so that pressing another key in mono mode does not send a
    // second note-off for this one.
    onKeys_.erase(note);
    if (sendToDelegate) sendNoteOff(note);
    // In mono mode the key under the last remaining touch sounds again.
    if (!polyphonicMode_ && touches) {
        std::vector<NoteData> held = notesFromTouches(*touches);
        // The event's set may still contain the finger that is lifting, and without this filter
        // the released note would sound again at once.
        std::erase_if(held, [note](const NoteData& n) { return n.noteNumber == note; });
        if (!held.empty()) pressAdded(held.back().noteNumber, held.back().noteVelocity, true);
    }
    setNeedsDisplay();
}

void SynthKeyboard::verifyTouches(const std::optional<UITouchSet>& touches) {
    // A copy, since the loop below changes `touchedNotes_`. With 60 and 64 recorded and one finger
    // left on 64, the copy shrinks to 60, which is released.
    std::set<std::uint8_t> stale = touchedNotes_;
    if (touches)
        for (const NoteData& n : notesFromTouches(*touches)) stale.erase(n.noteNumber);
    for (std::uint8_t note : stale) {
        // Passing no touches keeps the mono fallback from starting another note during this
        // clean-up.
        pressRemoved(note, std::nullopt, true);
        touchedNotes_.erase(note);
    }
}

void SynthKeyboard::allNotesOff() {
    for (std::uint8_t note : onKeys_) sendNoteOff(note);
    // `touchedNotes_` keeps its entries; when they are checked later, `pressRemoved` returns early
    // for a note that is no longer on.
    onKeys_.clear();
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->allNotesOff();
}

void SynthKeyboard::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    for (const NoteData& n : notesFromTouches(touches)) {
        pressAdded(n.noteNumber, n.noteVelocity, true);
        touchedNotes_.insert(n.noteNumber);
    }
    // Skipped in hold mode, where keys have to stay on after their fingers lift.
    if (!holdMode_) verifyTouches(allTouches(event));
    setNeedsDisplay();
}

void SynthKeyboard::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    for (const auto& touch : touches) {
        const auto now = noteFromTouchLocation(touch->location(this));
        if (!now) continue;
        const auto before = noteFromTouchLocation(touch->previousLocation(this));
        // Acts when the finger enters another key or comes in from outside the keys. Sliding
        // within one key does nothing, which in hold mode also keeps the key from toggling with
        // each movement.
        if (!before || before->noteNumber != now->noteNumber) {
            pressAdded(now->noteNumber, now->noteVelocity, true);
            touchedNotes_.insert(now->noteNumber);
            setNeedsDisplay();
        }
    }
    if (holdMode_) return;
    // Releases the key the finger left, once no finger covers it.
    verifyTouches(allTouches(event));
}

void SynthKeyboard::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (holdMode_) return;
    const std::optional<UITouchSet> all = allTouches(event);
    if (all)
        for (const auto& touch : touches) {
            const auto ended = noteFromTouchLocation(touch->location(this));
            if (!ended) continue;
            // The lifted finger is set aside before looking for another touch on its key. With two
            // fingers on one key, lifting one of them leaves the note on.
            UITouchSet others;
            for (const auto& t : *all)
                if (t != touch) others.push_back(t);
            const std::vector<NoteData> otherNotes = notesFromTouches(others);
            const bool covered = std::any_of(otherNotes.begin(), otherNotes.end(), [&](const NoteData& n) {
                return n.noteNumber == ended->noteNumber;
            });
            if (covered) continue;
            // Hands over the event's touches so that, in mono mode, a key still under another
            // finger can take over.
            pressRemoved(ended->noteNumber, all, true);
            touchedNotes_.erase(ended->noteNumber);
        }
    // Covers what the loop passes over, such as a finger that slid off the keys before lifting or
    // a call without an event.
    verifyTouches(all);
    setNeedsDisplay();
}

void SynthKeyboard::touchesCancelled(const UITouchSet&, const UIEvent* event) { verifyTouches(allTouches(event)); }

bool SynthKeyboard::isOn(long note) const {
    // The range is tested before narrowing; otherwise 300 would wrap to 44 and light up with that
    // key.
    return note >= 0 && note <= 127 && onKeys_.contains(static_cast<std::uint8_t>(note));
}

UIColor SynthKeyboard::whiteKeyColor(int key, int octaveNumber) {
    // `keyOnColor_` is shared with the top keys, which use other shades, so it has to be set again
    // here before it is read. This also lets a change of `darkMode_` show at the next draw.
    if (darkMode_) {
        whiteKeyOff_ = UIColor(0.1333, 0.1333, 0.1333);
        keyOnColor_ = UIColor(0.3137, 0.3137, 0.3255);
    } else {
        whiteKeyOff_ = UIColor(0.8902, 0.8902, 0.9098);
        keyOnColor_ = UIColor(0.5686, 0.6314, 0.7294);
    }
    const long note = static_cast<long>(firstOctave_ + octaveNumber) * 12 +
                      whiteKeyNotes[static_cast<std::size_t>(key)] + baseMIDINote;
    return isOn(note) ? keyOnColor_ : whiteKeyOff_;
}

UIColor SynthKeyboard::topKeyColor(int slot, int octaveNumber) {
    // Sets `keyOnColor_` anew for the same reason as the white keys do, since the two kinds are
    // drawn in alternation across the octaves.
    if (darkMode_) {
        blackKeyOff_ = UIColor(0.2353, 0.2353, 0.2471);
        keyOnColor_ = UIColor(0.3048, 0.3714, 0.4334);
    } else {
        blackKeyOff_ = UIColor(0.0667, 0.0667, 0.0667);
        keyOnColor_ = UIColor(0.1759, 0.2412, 0.3362);
    }
    const int semitone = topKeyNotes[static_cast<std::size_t>(slot)];
    // A slot over a white key lets that key show through.
    if (!std::strchr(notesWithSharps[static_cast<std::size_t>(semitone)], '#')) return UIColor(1, 1, 1, 0);
    const long note = static_cast<long>(firstOctave_ + octaveNumber) * 12 + semitone + baseMIDINote;
    return isOn(note) ? keyOnColor_ : blackKeyOff_;
}

void SynthKeyboard::addLabels(int key, int octaveNumber, const CGRect& rect) {
    // Mode 1 labels the first white key of an octave and mode 2 labels them all; any other mode
    // draws no text.
    if (!((labelMode_ == 1 && key == 0) || labelMode_ == 2)) return;
    CGContext* context = UIGraphicsGetCurrentContext();
    NSTextAttributes attributes;
    attributes.font = labelFont_;
    attributes.color = darkMode_ ? UIColor(0.3176, 0.3373, 0.3647) : UIColor(0.5098, 0.5098, 0.5294);
    attributes.alignment = NSTextAlignment::center;
    const std::string text = std::string(naturalNotes[static_cast<std::size_t>(key)]) +
                             std::to_string(octaveNumber + firstOctave_);
    // The height is needed to place the text from the bottom up: in a key 98 high, a text 20 high
    // starts 72 below the key's top and ends 6 above its lower edge.
    const double t = NSStringDrawing::boundingRect(
                         text, CGSize(rect.size.width, std::numeric_limits<double>::max()), attributes)
                         .size.height;
    context->saveGState();
    context->clip(rect);
    NSStringDrawing::draw(text, CGRect(rect.minX(), rect.minY() + rect.size.height - t - 6, rect.size.width, t),
                          attributes);
    context->restoreGState();
}

void SynthKeyboard::drawOctaveCanvas(int octaveNumber) {
    computeOctaveSize();
    CGContext* context = UIGraphicsGetCurrentContext();
    const double w = oneOctaveSize_.width, h = oneOctaveSize_.height, x = w * octaveNumber;
    // The black ground comes first because it shows through as the lines between the keys. White
    // keys and labels follow, and the top keys go last so that they cover the white ones.
    context->setFillColor(UIColor::black());
    context->fill(CGRect(x, 0, w, h));
    constexpr unsigned kBottom = UIRectCornerBottomLeft | UIRectCornerBottomRight;
    for (int i = 0; i < 7; ++i) {
        // One point narrower than a seventh of the octave, which leaves the dividing line at its
        // right.
        const CGRect key(x + xOffset_ + (w / 7) * i, 1, w / 7 - 1, h - 2);
        context->setFillColor(whiteKeyColor(i, octaveNumber));
        UIBezierPath::roundedRect(key, kBottom, CGSize(5, 5)).fill();
        addLabels(i, octaveNumber, key);
    }
    for (int i = 0; i < 28; ++i) {
        // A quarter of a white key wide, then widened by half of `topKeyWidthIncrease_` on both
        // sides, so the slot stays centred on its place.
        const CGRect slot(x + xOffset_ + (w / 28) * i - topKeyWidthIncrease_ / 2, 1, w / 28 + topKeyWidthIncrease_,
                          h * topKeyHeightRatio_);
        context->setFillColor(topKeyColor(i, octaveNumber));
        UIBezierPath::roundedRect(slot, kBottom, CGSize(3, 3)).fill();
    }
}

void SynthKeyboard::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    computeOctaveSize();
    // A view too narrow for one key draws nothing.
    if (!(oneOctaveSize_.width > 0)) return;
    // Looked up once per pass: asking fontconfig for a family is costly.
    labelFont_ = stylekit::namedFont("AvenirNextCondensed-Regular",
                                     UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone ? 11 : 14);
    const int n = effectiveOctaveCount();
    for (int o = 0; o < n; ++o) drawOctaveCanvas(o);
    // The closing C, in what the octaves leave of the width; the rest is clipped.
    const double w = oneOctaveSize_.width, h = oneOctaveSize_.height;
    // With a width of 700 and two octaves of 325, a white key takes about 46.4, so `rest` is 700 −
    // 46.43 × 13 − 1, about 95.4. The closing key gets half of that, about 47.7.
    const double rest = static_cast<int>(frame().size.width) - (w / 7) * (7 * n - 1) - 1;
    context->setFillColor(UIColor::black());
    context->fill(CGRect(w * n, 0, rest, h));
    const CGRect key(w * n + xOffset_, 1, rest / 2, h - 2);
    // Key 0 of octave `n` is the C just after the last full octave, so it lights by the same note
    // arithmetic as the others.
    context->setFillColor(whiteKeyColor(0, n));
    UIBezierPath::roundedRect(key, UIRectCornerBottomLeft | UIRectCornerBottomRight, CGSize(5, 5)).fill();
    addLabels(0, n, key);
}
