#pragma once

// The standalone program's tempo-session output engine as the engine owner drives it; the
// program's shell implements it. Both calls may come from the note path's consumer, the render
// thread included: they must not allocate, lock or wait.
class TempoSessionEngine {
public:
    virtual ~TempoSessionEngine() = default;
    virtual void setIsPlaying(bool playing) = 0;
    virtual bool isLinkEnabled() const = 0;
};
