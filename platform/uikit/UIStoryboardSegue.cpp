/*
 * Runs a storyboard segue: `performSegue` finds it by the controller's scene and the identifier,
 * makes the destination, sets its presentation style, and lets the source prepare it before
 * `perform` presents it. The run object lives only for that call and holds both controllers
 * meanwhile.
 */
#include "platform/uikit/UIStoryboardSegue.hpp"

UIStoryboardSegue::UIStoryboardSegue(std::string identifier, std::shared_ptr<UIViewController> source,
                                     std::shared_ptr<UIViewController> destination, UIStoryboardSegueKind kind)
    : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination)),
      kind_(kind) {}

void UIStoryboardSegue::perform() {
    if (source_ && destination_) source_->present(destination_, true);
}

void UIViewController::prepare(UIStoryboardSegue&, UIResponder*) {}

void UIViewController::performSegue(const std::string& identifier, UIResponder* sender) {
    platform::uikitRequireMainThread("UIViewController::performSegue");
    // A controller that no storyboard made has no segues, so it takes the same logged exit as an
    // unknown identifier.
    const UIStoryboard::Segue* segue = storyboard_ ? storyboard_->segue(sceneIdentifier_, identifier) : nullptr;
    if (!segue) {
        platform::uikitError("storyboard: no segue \"" + identifier + "\" from scene \"" + sceneIdentifier_ + "\"");
        return;
    }
    const auto destinationBoard =
        segue->destinationStoryboard.empty() ? storyboard_ : UIStoryboard::named(segue->destinationStoryboard);
    auto destination = destinationBoard ? destinationBoard->instantiateViewController(segue->destinationScene) : nullptr;
    // An unknown storyboard or scene has already been logged by the lookup that failed.
    if (!destination) return;
    switch (segue->kind) {
    case UIStoryboardSegueKind::popover:
        destination->setModalPresentationStyle(UIModalPresentationStyle::popover);
        if (segue->anchor) {
            // An anchor function may still return null; the pop-over then gets no source view
            // here.
            if (auto anchor = segue->anchor(*this)) {
                destination->popoverPresentationController().sourceView = anchor;
                destination->popoverPresentationController().sourceRect = anchor->bounds();
            }
        }
        break;
    case UIStoryboardSegueKind::modal:
        destination->setModalPresentationStyle(UIModalPresentationStyle::formSheet);
        break;
    case UIStoryboardSegueKind::fullScreen:
        destination->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
        break;
    }
    UIStoryboardSegue run(identifier, shared_from_this(), std::move(destination), segue->kind);
    // Comes after the style is set and before presentation, so an override can still change either
    // the destination's content or its style.
    prepare(run, sender);
    run.perform();
}
