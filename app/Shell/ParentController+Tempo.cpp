/*
 * Handles the controls around the keyboard: tempo buttons, octave buttons, preset arrows, dice and
 * the sliding of the keyboard itself. A press on a tempo button changes the tempo at once and
 * starts a repeating timer that goes on stepping until release. Changes reach the sequence record
 * first and then the display, and in the standalone app the sequencer too. Showing or hiding the
 * keyboard animates its top constraint and refits the panel above in the same animation.
 */
#include "app/Shell/ParentController.hpp"

#include "app/controls/StepLabel.hpp"
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/TouchPoint.hpp"
#include "app/controls/VLVerticalPad.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImage.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMinimumTempo = 10;
constexpr double kMaximumTempo = 240;
// Five steps a second while a tempo button is held.
constexpr double kTempoRepeatSeconds = 0.2;
constexpr double kKeyboardAnimationSeconds = 0.4;
constexpr double kDiceSeconds = 0.4;

// Applied by the buttons before they call applyTempo. applyTempo and setSequencerTempo themselves
// take the value as it comes.
double clampedTempo(double tempo) {
    return std::clamp(tempo, kMinimumTempo, kMaximumTempo);
}

} // namespace

double ParentController::currentTempo() const {
    return conductor_ ? conductor_->instrument->seq.tempo.load() : 0;
}

// The standalone app also drives its own sequencer; elsewhere only the record and the display
// change.
void ParentController::applyTempo(double tempo) {
    if (deliverable == Deliverable::standalone) {
        setSequencerTempo(tempo);
        return;
    }
    if (conductor_) conductor_->instrument->seq.tempo = tempo;
    updateTempoDisplay();
}

// The record is written before the display is updated, because the display reads the tempo from
// there.
void ParentController::setSequencerTempo(double tempo) {
    if (conductor_) conductor_->instrument->seq.tempo = tempo;
    updateTempoDisplay();
    if (conductor_ && conductor_->sequencerAU()) conductor_->sequencerAU()->setBpm(tempo);
}

void ParentController::startTempoRepeat(void (ParentController::*step)()) {
    // A touch-down while a repeat runs (a second finger, a lost release) stops it first, so
    // no timer is ever left running.
    if (tempoChangeTimer) tempoChangeTimer->invalidate();
    // The timer holds the screen while it runs.
    auto self = std::static_pointer_cast<ParentController>(shared_from_this());
    // The first repeat comes one interval after the press. The timer runs until it is invalidated,
    // and its block keeps the screen alive until then.
    tempoChangeTimer = Timer::scheduledTimer(kTempoRepeatSeconds, true, [self, step](Timer&) { ((*self).*step)(); });
}

// A fractional tempo is rounded before the step: 120.4 becomes 120, then 119. At 10 the result 9
// is clamped, so the tempo stays at 10.
void ParentController::minusTouchDown(UIControl&) {
    applyTempo(clampedTempo(std::round(currentTempo()) - 1));
    startTempoRepeat(&ParentController::decreaseTempo);
}

void ParentController::plusTouchDown(UIControl&) {
    applyTempo(clampedTempo(std::round(currentTempo()) + 1));
    startTempoRepeat(&ParentController::increaseTempo);
}

void ParentController::stepTempo(int direction) {
    tempoChangeCount += 1;
    const double tempo = currentTempo();
    // Once the count has reached 6, steps of 5 begin, but only from a multiple of 5, so fast
    // stepping lands on round numbers. Going down from 114 the tempo passes 113, 112, 111 and 110,
    // then jumps to 105 and 100.
    const double step = tempoChangeCount >= 6 && std::fmod(tempo, 5.0) == 0 ? 5 : 1;
    applyTempo(clampedTempo(std::round(std::round(tempo) + direction * step)));
}

void ParentController::decreaseTempo() {
    stepTempo(-1);
}

void ParentController::increaseTempo() {
    stepTempo(+1);
}

// Invalidating ends the repeats, and dropping the timer lets go of the screen its block holds.
void ParentController::plusminusTouchEnded(UIControl&) {
    if (tempoChangeTimer) tempoChangeTimer->invalidate();
    tempoChangeTimer.reset();
}

void ParentController::tempoTapped() {
    performSegue("SegueToTempo", nullptr);
}

void ParentController::stepOctave(int direction) {
    auto keyboard = keyboardView();
    if (!keyboard) return;
    keyboard->setFirstOctave(keyboard->firstOctave() + direction);
    if (auto label = octaveLabel.lock()) {
        // The octave is read back from the keyboard, so the label shows what the keyboard took,
        // not what was asked for. The text is two lower than the value: first octave 3 reads as
        // "1".
        label->setValue(keyboard->firstOctave());
        label->setText(std::to_string(keyboard->firstOctave() - 2));
    }
}

void ParentController::minusOctaveTouchDown(UIControl&) {
    stepOctave(-1);
}

void ParentController::plusOctaveTouchDown(UIControl&) {
    stepOctave(+1);
}

void ParentController::setArrowImages(const std::string& left, const std::string& right) {
    if (auto button = leftButton.lock()) button->setImage(UIImage::named(left), UIControlStateNormal);
    if (auto button = rightButton.lock()) button->setImage(UIImage::named(right), UIControlStateNormal);
}

// Queued rather than done at once. Since presetLoadedNotification puts the arrows back after a
// further delay, even a load announced immediately cannot have its reset overtaken by the loading
// images.
void ParentController::showLoadingArrows() {
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->setArrowImages("loading", "loading");
    });
}

void ParentController::spinDice() {
    auto dice = diceButton.lock();
    if (!dice) return;
    // Two half turns end at the starting transform, so repeated presses never leave the dice
    // askew. A full turn set in one step would equal the old transform and give the animation
    // nothing to move through.
    dice->setTransform(dice->transform().rotated(std::numbers::pi));
    dice->setTransform(dice->transform().rotated(std::numbers::pi));
}

void ParentController::showKeyboardTapped(UIControl&) {
    auto button = hideKeyboardButton.lock();
    auto container = topContainerView.lock();
    auto keyboard = keyboardView();
    if (!button || !container || !keyboard) return;
    const bool selected = button->isSelected();
    const CGFloat height = container->frame().size.height;
    // A phone goes round three positions: full height, middle, down. With a container 300 high the
    // constraint goes to -300, then -123, then 0. isKeyboardMaxHeight tells the first two apart,
    // as the button is selected in both.
    if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone) {
        if (selected && isKeyboardMaxHeight) {
            isKeyboardMaxHeight = false;
            animateKeyboard(-0.41 * height);
        } else if (selected) {
            keyboard->setTopKeyHeightRatio(0.49);
            button->setSelected(false);
            animateKeyboard(0);
        } else {
            isKeyboardMaxHeight = true;
            keyboard->setTopKeyHeightRatio(0.53);
            button->setSelected(true);
            animateKeyboard(-height);
        }
        return;
    }
    // Elsewhere there are two positions, and the numbers run the other way: 0 with the button
    // selected, the container's height without.
    if (selected) {
        button->setSelected(false);
        animateKeyboard(height);
    } else {
        keyboard->setTopKeyHeightRatio(0.53);
        button->setSelected(true);
        animateKeyboard(0);
    }
}

// Label mode 0 is set for the length of the move, and the last completion puts the remembered mode
// back.
void ParentController::animateKeyboard(CGFloat offset) {
    auto keyboard = keyboardView();
    if (!keyboard) return;
    // The labels are remembered by the first of overlapping animations only: a later one
    // would remember the 0 the first one set, and the labels would never come back.
    if (keyboardAnimations_++ == 0) rememberedLabelMode_ = keyboard->labelMode();
    keyboard->setLabelMode(0);
    keyboard->setNeedsDisplay();
    std::weak_ptr<ParentController> weak = std::static_pointer_cast<ParentController>(shared_from_this());
    UIView::animate(
        kKeyboardAnimationSeconds, 0,
        [weak, offset] {
            auto self = weak.lock();
            if (!self) return;
            // Changing the constant moves nothing until layout runs, so layoutIfNeeded is called
            // inside the animation block. The panel is fitted after it, because that reads the
            // frames the layout has just set.
            if (auto constraint = self->keyboardTopConstraint.lock()) constraint->setConstant(offset);
            self->view()->layoutIfNeeded();
            self->fitPanelAboveControlRow();
        },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            // With several animations under way only the last to finish restores the labels and
            // pads.
            if (--self->keyboardAnimations_ > 0) return;
            if (auto keyboard = self->keyboardView()) {
                keyboard->setLabelMode(self->rememberedLabelMode_);
                keyboard->setNeedsDisplay();
            }
            if (auto pad = self->pitchPad.lock()) pad->resetToPosition(0.5, 0.5);
            if (auto pad = self->modWheelPad.lock(); pad && pad->touchPointView()) {
                // The marker is measured from the bottom: in a pad 200 high, the value 0.25 puts
                // it at 150.
                const CGSize size = pad->bounds().size;
                pad->touchPointView()->setCenter(
                    {size.width / 2, size.height - pad->verticalValue() * size.height});
            }
        });
}
