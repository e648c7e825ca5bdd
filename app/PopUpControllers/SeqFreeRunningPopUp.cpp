/*
 * Builds a modal panel in which an animated fox gives way to a second fox image and two text
 * blocks shortly after the panel appears. loadView lays out the views and keeps weak references to
 * them, as the view tree holds them; viewDidLoad starts the run cycle on its still hidden image;
 * viewDidAppear chooses the first animation by isStopPanel and schedules the swap on the main
 * queue. A change to isStopPanel after that has no effect on the swap already scheduled.
 */
#include "app/PopUpControllers/SeqFreeRunningPopUp.hpp"

#include "app/PopUpControllers/PopUpKit.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UIImageView.hpp"

void SeqFreeRunningPopUp::loadView() {
    auto root = UIView::create(CGRect(CGPoint(), kDefaultViewSize));
    auto more = popupkit::addModalBody(*root, CGSize(600, 440));
    moreView_ = more;
    walkImage_ = popupkit::add<UIImageView>(*more, CGRect(200, 24, 200, 132));
    // Same frame as the walking image, so hiding one and showing the other looks like a single fox
    // changing its gait.
    auto run = popupkit::add<UIImageView>(*more, CGRect(200, 24, 200, 132));
    run->setHidden(true);
    runImage_ = run;
    auto freeRunning = popupkit::addTextBlock(*more, CGRect(30, 170, 540, 60), "FREE RUNNING", 24);
    freeRunning->setHidden(true);
    freeRunningTextView_ = freeRunning;
    auto description = popupkit::addTextBlock(
        *more, CGRect(30, 236, 540, 120),
        "The sequencer keeps stepping with no keys held, in time with the tempo. Hold a key to hear the steps; "
        "let go and the sequence runs on.",
        16);
    description->setHidden(true);
    descTextView_ = description;
    // The button lives in this controller's view, so a strong capture would form a cycle and keep
    // the pop-up alive after closing.
    popupkit::addButton<UIButton>(*more, CGRect(230, 372, 140, 44), "Close", [weak = popupkit::weakOf(*this)] {
        if (auto self = weak.lock()) self->closePressed();
    });
    popupkit::keepCentred(*root);
    setView(root);
}

void SeqFreeRunningPopUp::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto more = moreView()) popupkit::frameView(*more, UIColor::black(), 3, 10);
    if (auto run = runImage()) popupkit::showAnimation(*run, popupkit::animation("foxRun_", popupkit::frameNumbers(8), 0.55));
}

void SeqFreeRunningPopUp::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    const auto walk = walkImage();
    const auto run = runImage();
    if (!isStopPanel) {
        if (walk) popupkit::showAnimation(*walk, popupkit::animation("foxWalk_", popupkit::frameNumbers(12), 1.1));
    } else {
        // The fox settles down; its last frame holds for eight more frames.
        auto frames = popupkit::frameNumbers(11);
        // Count 8, value 10: the list grows to 19 entries, the last nine of them frame 10.
        frames.insert(frames.end(), 8, 10);
        if (walk) popupkit::showAnimation(*walk, popupkit::animation("foxStop_", frames, 1.5));
        // Replaces the run cycle set in viewDidLoad by one frame, so the image revealed later
        // stands still.
        if (run) popupkit::showAnimation(*run, popupkit::animation("foxStop_", {0}, 5.0));
    }
    // The stop delay matches the 1.5 given to the settling animation above; change the two
    // together.
    DispatchQueue::main()->asyncAfter(isStopPanel ? kStopRevealSeconds : kRevealSeconds,
                                      [weak = popupkit::weakOf(*this)] {
                                          // The pop-up may be closed before the delay is over;
                                          // then there is nothing left to reveal.
                                          const auto self = weak.lock();
                                          if (!self) return;
                                          if (auto w = self->walkImage()) w->setHidden(true);
                                          // The cast gives the three list elements one type,
                                          // without which the braced list would not compile.
                                          for (const auto& shown : {std::static_pointer_cast<UIView>(self->runImage()),
                                                                    self->freeRunningTextView(), self->descTextView()})
                                              if (shown) shown->setHidden(false);
                                      });
}

void SeqFreeRunningPopUp::closePressed() { dismiss(true); }
