/*
 * Moves note events from any submitting thread through the queue to their targets. `attach` makes
 * `drain` run before each cycle of the engine; while that engine is not running, `submit` calls
 * `drain` itself. Both routes meet at the `consuming_` flag, which admits one thread at a time, so
 * targets need no locking of their own against each other.
 */
#include "app/Audio/NotePath.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"

NotePath::~NotePath() { detach(); }

void NotePath::attach(const std::shared_ptr<AVAudioEngine>& engine) {
    detach();
    if (!engine) return;
    engine_ = engine;
    // This raw copy lets `submit` test the engine from any thread without reading `engine_`, which
    // `attach` and `detach` rewrite.
    renderingEngine_.store(engine.get(), std::memory_order_release);
    engine->setPreRenderStep(&NotePath::preRenderStep, this);
}

void NotePath::detach() {
    if (auto engine = engine_.lock()) engine->setPreRenderStep(nullptr, nullptr);
    engine_.reset();
    renderingEngine_.store(nullptr, std::memory_order_release);
}

void NotePath::setTarget(NoteEvent::Target target, NoteEventTarget* applier) noexcept {
    targets_[static_cast<std::size_t>(target)].store(applier, std::memory_order_release);
}

bool NotePath::submit(const NoteEvent& event) noexcept {
    const bool queued = queue_.push(event);
    if (!engineRenders()) drain(0);
    return queued;
}

bool NotePath::engineRenders() const noexcept {
    const AVAudioEngine* engine = renderingEngine_.load(std::memory_order_acquire);
    return engine && engine->isRunning();
}

void NotePath::drain(std::uint32_t frames) noexcept {
    for (;;) {
        // A thread that finds the flag set leaves its event to the current consumer. The acquire
        // here pairs with the release below, so each consumer sees the note state its predecessor
        // left.
        if (consuming_.exchange(true, std::memory_order_acquire)) return;
        // Actions already due run before the queued events, so an older delayed action cannot undo
        // a newer note.
        for (NoteEventTarget* applier : {targets_[0].load(std::memory_order_acquire),
                                         targets_[1].load(std::memory_order_acquire)})
            if (applier) applier->fireDueActions();
        while (auto event = queue_.pop()) {
            if (NoteEventTarget* applier =
                    targets_[static_cast<std::size_t>(event->target)].load(std::memory_order_acquire))
                applier->applyNoteEvent(*event);
        }
        // The second pass catches actions that the events just applied made due at once; only then
        // are the cycle's frames counted.
        for (NoteEventTarget* applier : {targets_[0].load(std::memory_order_acquire),
                                         targets_[1].load(std::memory_order_acquire)}) {
            if (!applier) continue;
            applier->fireDueActions();
            applier->advanceFrames(frames);
        }
        consuming_.store(false, std::memory_order_release);
        // Outside a cycle an event may have arrived after the last pop, while its own submit
        // found this thread consuming and left it; take it now rather than at the next event.
        // A cycle leaves it to the next cycle.
        if (frames != 0 || engineRenders() || !queue_.hasEvent()) return;
    }
}

void NotePath::preRenderStep(void* context, AVAudioFrameCount frames) noexcept {
    static_cast<NotePath*>(context)->drain(frames);
}
