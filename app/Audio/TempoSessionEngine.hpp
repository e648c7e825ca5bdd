#pragma once

#include <cstdint>
#include <functional>

namespace platform {
class LinkSession;
}

// The standalone program's tempo-session output engine as the engine owner drives it; the
// program's shell implements it. `setIsPlaying` and `isLinkEnabled` may come from the note
// path's consumer, the render thread included: they must not allocate, lock or wait. The
// rest run on the control thread.
class TempoSessionEngine {
public:
    // The owner's clock: each cycle's frame count and the session's beat when its audio is
    // heard. Called on the engine's render thread; it must not allocate, lock or wait.
    using RenderBlock = std::function<void(std::uint32_t frameCount, double beatTime)>;
    // Told on the session's own thread when its tempo changes (beats per minute).
    using TempoBlock = std::function<void(double bpm)>;
    // Told when the session starts or stops playing, or is switched on or off.
    using StateBlock = std::function<void(bool state)>;

    virtual ~TempoSessionEngine() = default;
    virtual void setIsPlaying(bool playing) = 0;
    virtual bool isLinkEnabled() const = 0;

    // The session's three announcements; an empty block silences one. Once a setter returns,
    // the block it replaced is no longer running.
    virtual void setLinkTempoChangedBlock(TempoBlock block) { (void)block; }
    virtual void setLinkStartStopStateChangedBlock(StateBlock block) { (void)block; }
    virtual void setLinkIsEnabledCallbackBlock(StateBlock block) { (void)block; }
    // Starts and stops the engine's output; stop returns after its last render callback.
    virtual void start() {}
    virtual void stop() {}
    // Proposes a tempo to the session, taken in the engine's next cycle. Control thread.
    virtual void setBpm(double bpm) { (void)bpm; }
    // The session the engine keeps, or null while it has none. Control thread.
    virtual platform::LinkSession* linkRef() const { return nullptr; }
};
