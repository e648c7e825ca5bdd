/*
 * Turns touches on a drawn piano keyboard into note reports and paints the keys that are down. A
 * touch point becomes a note in `noteFromTouchLocation`, `pressAdded` and `pressRemoved` update
 * `onKeys_` and tell the delegate, and `verifyTouches` then releases keys that have lost their
 * touch. Drawing reads the same `onKeys_`, so keys lit from code are put there as well as in
 * `programmaticOnKeys_`. Hit testing and drawing also share `oneOctaveSize_`, which must be
 * computed before a touch can find a note.
 */
#include "framework/UserInterface/VLKeyboardView.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"
#include "platform/uikit/CGContext.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

std::shared_ptr<VLKeyboardView> VLKeyboardView::create(int width, int height, int firstOctave, int octaveCount,
                                                       bool polyphonic) {
    platform::uikitRequireMainThread("VLKeyboardView::create");
    auto view = platform::makeUIObject<VLKeyboardView>();
    view->octaveCount_ = octaveCount;
    view->firstOctave_ = firstOctave;
    // The qualified call bypasses this class's own `initWithFrame`, so multiple touch is switched
    // on separately below. The octave count and the frame must both be in place before
    // `computeOctaveSize` reads them.
    view->UIView::initWithFrame(CGRect(0, 0, width, height));
    view->computeOctaveSize();
    view->setMultipleTouchEnabled(true);
    view->polyphonicMode_ = polyphonic;
    return view;
}

void VLKeyboardView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    // UIKit views deliver a single touch by default, which would rule out chords and the
    // monophonic return to a held key.
    setMultipleTouchEnabled(true);
}

bool VLKeyboardView::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    setMultipleTouchEnabled(true);
    return true;
}

bool VLKeyboardView::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "octaveCount") return platform::archivedNumber(value, octaveCount_);
    if (key == "firstOctave") return platform::archivedNumber(value, firstOctave_);
    if (key == "topKeyHeightRatio") return platform::archivedNumber(value, topKeyHeightRatio_);
    if (key == "polyphonicButton") return vlkit::archivedColor(value, polyphonicButton_);
    if (key == "whiteKeyOff") return vlkit::archivedColor(value, whiteKeyOff_);
    if (key == "blackKeyOff") return vlkit::archivedColor(value, blackKeyOff_);
    if (key == "keyOnColor") return vlkit::archivedColor(value, keyOnColor_);
    if (key == "polyphonicMode") {
        bool polyphonic = false;
        if (!platform::archivedNumber(value, polyphonic)) return false;
        // Goes through the setter, unlike the other keys, which write their fields directly. A
        // value that cannot be read leaves the mode as it was.
        setPolyphonicMode(polyphonic);
        return true;
    }
    return UIView::setArchivedValue(key, value);
}

void VLKeyboardView::prepareForInterfaceBuilder() {
    computeOctaveSize();
    // A resize then triggers a redraw, and `draw` recomputes the octave size for the new width.
    layer().setNeedsDisplayOnBoundsChange(true);
    setClipsToBounds(true);
}

// One octave is the width divided by the count, less room for the closing key; both
// divisions truncate on integers.
void VLKeyboardView::computeOctaveSize() {
    const int v = static_cast<int>(frame().size.width);
    const int u = static_cast<int>(frame().size.height);
    const int n = effectiveOctaveCount();
    // For a width of 1024 and two octaves this is 1024 / 2 - 1024 / 28 = 512 - 36 = 476. Two
    // octaves take 952 and leave 72 for the closing key, close to the 68 of a white key. The
    // effective count is at least 1, so neither division is by zero.
    oneOctaveSize_ = CGSize(static_cast<double>(v / n - v / (7 * n * n)), static_cast<double>(u));
}

void VLKeyboardView::setPolyphonicMode(bool polyphonic) {
    polyphonicMode_ = polyphonic;
    // Walks a copy, since a delegate may call back into the view and change `onKeys_` during the
    // reports. The new mode is already stored by then.
    const std::set<std::uint8_t> released = onKeys_;
    for (std::uint8_t note : released) sendNoteOff(note);
    onKeys_.clear();
    setNeedsDisplay();
}

void VLKeyboardView::programmaticNoteOn(std::uint8_t note) {
    // The first set exempts the key from `verifyTouches`; the second makes it draw as lit.
    programmaticOnKeys_.insert(note);
    onKeys_.insert(note);
    setNeedsDisplay();
}

void VLKeyboardView::programmaticNoteOff(std::uint8_t note) {
    programmaticOnKeys_.erase(note);
    onKeys_.erase(note);
    setNeedsDisplay();
}

void VLKeyboardView::sendNoteOn(std::uint8_t note) {
    // The delegate is held weakly; once it is gone, reports are dropped.
    if (auto d = delegate_.lock()) d->noteOn(note);
}

void VLKeyboardView::sendNoteOff(std::uint8_t note) {
    if (auto d = delegate_.lock()) d->noteOff(note);
}

std::optional<std::uint8_t> VLKeyboardView::noteFromTouchLocation(CGPoint location) const {
    if (!bounds().contains(location)) return std::nullopt;
    const double w = oneOctaveSize_.width, h = oneOctaveSize_.height;
    // Before the first draw the octave has no width to divide by.
    if (!(w > 0)) return std::nullopt;
    const double x = location.x - xOffset_;
    // A point left of the first key's offset gives a slightly negative x. Truncation toward zero
    // keeps it in octave 0, and the lower clamp below turns it into the first key.
    const int octave = static_cast<int>(std::trunc(x / w));
    const double sx = x - octave * w;
    int semitone = 0;
    // Below the black-key band, only the seven white keys count. With an octave 476 wide, 84 high
    // and the default settings, a touch at (617, 80) gives x = 616, octave 1, remainder 140 and
    // key 140 / 68 = 2, an E: (4 + 1) * 12 + 4 + 24 = 88.
    if (location.y > h * topKeyHeightRatio_) {
        const int k = std::max(0, static_cast<int>(std::trunc(sx / (w / 7))));
        semitone = whiteKeyNotes[static_cast<std::size_t>(std::min(k, 6))];
    } else {
        // Inside the band the octave has 28 slots. The same x at height 20 falls in slot 140 / 17
        // = 8, semitone 3, so the note is 87.
        const int k = std::max(0, static_cast<int>(std::trunc(sx / (w / 28))));
        semitone = topKeyNotes[static_cast<std::size_t>(std::min(k, 27))];
    }
    const long note = static_cast<long>(firstOctave_ + octave) * 12 + semitone + baseMIDINote;
    // Tested before narrowing, because a larger number would wrap to a different note in eight
    // bits.
    if (note < 0 || note > 127) return std::nullopt;
    return static_cast<std::uint8_t>(note);
}

std::vector<std::uint8_t> VLKeyboardView::notesFromTouches(const UITouchSet& touches) const {
    std::vector<std::uint8_t> notes;
    for (const auto& touch : touches)
        if (auto note = noteFromTouchLocation(touch->location(this))) notes.push_back(*note);
    return notes;
}

void VLKeyboardView::pressAdded(std::uint8_t note) {
    if (!polyphonicMode_) {
        // A copy is needed because the loop erases from `onKeys_`. The erase result is checked so
        // that a key a delegate has already released is not reported twice.
        const std::set<std::uint8_t> keys = onKeys_;
        for (std::uint8_t key : keys)
            if (key != note && onKeys_.erase(key) > 0) sendNoteOff(key);
    }
    // A key that is already down is not reported again, as with a second finger on it. In
    // monophonic mode, pressing 76 while 72 is down sends off 72, then on 76.
    if (onKeys_.insert(note).second) sendNoteOn(note);
}

void VLKeyboardView::pressRemoved(std::uint8_t note, const UITouchSet& touches) {
    if (onKeys_.erase(note) == 0) return;
    sendNoteOff(note);
    if (polyphonicMode_) return;
    std::vector<std::uint8_t> held = notesFromTouches(touches);
    // `touches` may still contain the finger that is lifting, which would otherwise press the
    // released key again. If 76 is released while another finger rests on 72, the delegate hears
    // off 76, then on 72.
    std::erase(held, note);
    if (!held.empty()) pressAdded(*std::max_element(held.begin(), held.end()));
}

void VLKeyboardView::verifyTouches(const UITouchSet& touches) {
    const std::vector<std::uint8_t> touched = notesFromTouches(touches);
    const std::set<std::uint8_t> keys = onKeys_;
    for (std::uint8_t key : keys) {
        const bool stale = std::find(touched.begin(), touched.end(), key) == touched.end();
        // Called without touches, so a monophonic release from here does not press another key.
        if (stale && !programmaticOnKeys_.contains(key)) pressRemoved(key);
    }
}

namespace {

// Without an event the set is empty, and `verifyTouches` then releases all keys except those lit
// from code.
UITouchSet allTouches(const UIEvent* event) { return event ? event->allTouches() : UITouchSet{}; }

} // namespace

void VLKeyboardView::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    // New keys go down before stale ones are looked for. In monophonic mode, several new touches
    // leave only the last one's key down.
    for (std::uint8_t note : notesFromTouches(touches)) pressAdded(note);
    verifyTouches(allTouches(event));
    setNeedsDisplay();
}

void VLKeyboardView::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    for (const auto& touch : touches) {
        const auto note = noteFromTouchLocation(touch->location(this));
        if (!note) continue;
        // Only a change of key presses, so movement within one key stays silent. Coming from
        // outside the keys counts as a change, because the previous location has no note.
        if (noteFromTouchLocation(touch->previousLocation(this)) != note) {
            pressAdded(*note);
            setNeedsDisplay();
        }
    }
    // Releases the key a finger has slid off. In polyphonic mode a slide from 72 to 74 thus sends
    // on 74 before off 72, while in monophonic mode `pressAdded` has already released 72.
    verifyTouches(allTouches(event));
}

void VLKeyboardView::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    const UITouchSet all = allTouches(event);
    if (event)
        for (const auto& touch : touches) {
            const auto note = noteFromTouchLocation(touch->location(this));
            if (!note) continue;
            // The key must stay down while another finger is on it, so the lifting touch is left
            // out before the remaining notes are compared.
            UITouchSet others;
            for (const auto& t : all)
                if (t != touch) others.push_back(t);
            const std::vector<std::uint8_t> otherNotes = notesFromTouches(others);
            if (std::find(otherNotes.begin(), otherNotes.end(), *note) == otherNotes.end())
                pressRemoved(*note, all);
        }
    // Also catches a finger that lifts outside the keys: it has no note, so the loop skipped it,
    // but the key it held no longer has a touch.
    verifyTouches(all);
    setNeedsDisplay();
}

void VLKeyboardView::touchesCancelled(const UITouchSet&, const UIEvent* event) { verifyTouches(allTouches(event)); }

bool VLKeyboardView::isOn(int note) const {
    // The range check precedes the cast; 256 would otherwise become 0 and light the wrong key.
    return note >= 0 && note <= 255 && onKeys_.contains(static_cast<std::uint8_t>(note));
}

UIColor VLKeyboardView::whiteKeyColor(int key, int octaveNumber) const {
    // The same sum as in `noteFromTouchLocation`, so the key that lights is the one touched.
    // Change both together. `key` indexes the table unchecked and must be 0 to 6.
    const int note = (firstOctave_ + octaveNumber) * 12 + whiteKeyNotes[static_cast<std::size_t>(key)] + baseMIDINote;
    return isOn(note) ? keyOnColor_ : whiteKeyOff_;
}

UIColor VLKeyboardView::topKeyColor(int slot, int octaveNumber) const {
    const int semitone = topKeyNotes[static_cast<std::size_t>(slot)];
    // A slot over no black key lets the white key below it show.
    if (!std::strchr(notesWithSharps[static_cast<std::size_t>(semitone)], '#')) return UIColor::white(1, 0);
    const int note = (firstOctave_ + octaveNumber) * 12 + semitone + baseMIDINote;
    return isOn(note) ? keyOnColor_ : blackKeyOff_;
}

void VLKeyboardView::drawOctaveCanvas(int octaveNumber) {
    CGContext* context = UIGraphicsGetCurrentContext();
    const double w = oneOctaveSize_.width, h = oneOctaveSize_.height, x = octaveNumber * w;
    context->setFillColor(UIColor::black());
    // The black ground shows through the gaps between the white keys and forms their outlines.
    // With an octave of 476, keys sit 68 apart but are 67 wide.
    context->fill(CGRect(x, 0, w, h));
    for (int k = 0; k < 7; ++k) {
        context->setFillColor(whiteKeyColor(k, octaveNumber));
        context->fill(CGRect(x + xOffset_ + k * w / 7, 1, w / 7 - 1, h - 2));
    }
    // Painted after the white keys so that the black ones lie on top. C# fills slots 3 and 4, from
    // 51 to 85 before the offset, and so straddles the edge between C and D at 68.
    for (int j = 0; j < 28; ++j) {
        context->setFillColor(topKeyColor(j, octaveNumber));
        context->fill(CGRect(x + xOffset_ + j * w / 28, 1, w / 28, h * topKeyHeightRatio_));
    }
}

void VLKeyboardView::draw(const CGRect&) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        VLLog("No current graphics context");
        return;
    }
    // Recomputed on each draw because the octave count or the frame may have changed; later
    // touches use the result.
    computeOctaveSize();
    const int n = effectiveOctaveCount();
    for (int i = 0; i < n; ++i) drawOctaveCanvas(i);
    // The closing key: the C above the last full octave, in what is left of the width.
    const double w = oneOctaveSize_.width, h = oneOctaveSize_.height;
    const double rest = static_cast<int>(frame().size.width) - (w / 7) * (7 * n - 1) - 1;
    context->setFillColor(UIColor::black());
    context->fill(CGRect(n * w, 0, rest, h));
    // Key 0 of octave `n` is the C after the last full octave: with the defaults, (4 + 2) * 12 + 0
    // + 24 = 96.
    context->setFillColor(whiteKeyColor(0, n));
    context->fill(CGRect(n * w + xOffset_, 1, rest, h - 2));
}
