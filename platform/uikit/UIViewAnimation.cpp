/*
 * Turns changes made to layers inside a block into animations. `run` pushes a scope on a shared
 * stack while the block runs. The action that `actionForLayer` hands out notes in the innermost
 * scope what was shown before a change. Afterwards `run` compares those notes with the layers' new
 * model values, starts an animation for each noted property that differs, and has a shared group
 * call the completion.
 */
#include "platform/uikit/UIView.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <memory>
#include <vector>

namespace {

// One `animate` call being made: its pacing and the layer properties its block changed.
struct AnimationScope {
    // Zero or less starts no animation: the new model values simply stand, and the completion
    // still runs.
    double duration = 0;
    double delay = 0;
    bool spring = false;
    double damping = 1;
    double velocity = 0;
    struct Change {
        // Weak, so noting a change does not keep its layer alive; `run` skips a layer that is gone
        // by then.
        std::weak_ptr<CALayer> layer;
        std::string key;
        CAAnimationValue shown;
    };
    std::vector<Change> changes;
};

// The innermost call is last, so changes in a nested `animate` take that call's pacing. The
// pointers refer to `run`'s own parameter and are valid only until it pops them.
std::vector<AnimationScope*>& scopes() {
    static std::vector<AnimationScope*> stack;
    return stack;
}

// A key other than the two named here is read as the transform, which relies on `actionForLayer`
// letting just three keys through.
CAAnimationValue shownValue(const CALayer& layer, const std::string& key) {
    if (key == "opacity") return static_cast<double>(layer.presentationOpacity());
    if (key == "position") return layer.presentationPosition();
    return layer.presentationTransform();
}

CAAnimationValue modelValueOf(const CALayer& layer, const std::string& key) {
    if (key == "opacity") return static_cast<double>(layer.opacity());
    if (key == "position") return layer.position();
    return layer.affineTransform();
}

// Notes the shown value of a property as the block is about to change it.
class RecordChange : public CAAction {
public:
    void runActionForKey(const std::string& key, CALayer& layer) override {
        if (scopes().empty()) return;
        auto& changes = scopes().back()->changes;
        // The first note of a property wins. If a block sets opacity from 1 to 0.5 and then to 0,
        // the one entry keeps 1, and the animation runs from 1 to 0.
        for (const auto& c : changes)
            if (c.key == key && c.layer.lock().get() == &layer) return;
        changes.push_back({layer.weak_from_this(), key, shownValue(layer, key)});
    }
};

// Counts the animations of one call down to its completion.
struct CompletionGroup {
    UIView::AnimationCompletion completion;
    int pending = 0;
    bool allFinished = true;
    // One unfinished animation makes the result false: ends of true, false, true take `pending`
    // from 3 to 0 and call the completion with false.
    void oneEnded(bool finished) {
        allFinished = allFinished && finished;
        if (--pending == 0 && completion) {
            auto done = std::move(completion);
            done(allFinished);
        }
    }
};

void run(AnimationScope scope, const UIView::Animations& animations, UIView::AnimationCompletion completion) {
    platform::uikitRequireMainThread("UIView::animate");
    scopes().push_back(&scope);
    if (animations) animations();
    scopes().pop_back();
    auto group = std::make_shared<CompletionGroup>();
    group->completion = std::move(completion);
    std::vector<std::pair<std::shared_ptr<CALayer>, std::shared_ptr<CABasicAnimation>>> started;
    for (const auto& change : scope.changes) {
        auto layer = change.layer.lock();
        if (!layer) continue;
        const CAAnimationValue to = modelValueOf(*layer, change.key);
        if (to == change.shown || scope.duration <= 0) continue;
        auto animation = CABasicAnimation::animation(change.key);
        animation->setFromValue(change.shown);
        animation->setToValue(to);
        animation->setDuration(scope.duration);
        animation->setDelay(scope.delay);
        if (scope.spring) animation->setSpring(scope.damping, scope.velocity);
        else animation->setTimingFunction(CAMediaTimingFunctionName::easeInEaseOut);
        animation->setCompletion([group](bool finished) { group->oneEnded(finished); });
        ++group->pending;
        started.emplace_back(layer, animation);
    }
    // Added only after the whole group is counted; an animation ending during `addAnimation` could
    // otherwise bring `pending` to zero early.
    for (auto& [layer, animation] : started) layer->addAnimation(animation);
    // With nothing to wait for, the completion is handed to the main run loop instead of being
    // called inside `animate`.
    if (started.empty() && group->completion)
        RunLoop::main().perform([group] {
            if (auto done = std::move(group->completion)) done(true);
        });
}

} // namespace

void UIView::animate(double duration, double delay, const Animations& animations, AnimationCompletion completion) {
    AnimationScope scope;
    scope.duration = duration;
    scope.delay = delay;
    run(std::move(scope), animations, std::move(completion));
}

void UIView::animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                               const Animations& animations, AnimationCompletion completion) {
    AnimationScope scope;
    scope.duration = duration;
    scope.delay = delay;
    scope.spring = true;
    scope.damping = damping;
    scope.velocity = initialVelocity;
    run(std::move(scope), animations, std::move(completion));
}

std::shared_ptr<CAAction> UIView::actionForLayer(CALayer&, const std::string& key) {
    if (scopes().empty() || (key != "opacity" && key != "position" && key != "transform")) return nullptr;
    // One recorder can serve all layers because it holds no state and looks up the scope when it
    // runs.
    static const auto record = std::make_shared<RecordChange>();
    return record;
}
