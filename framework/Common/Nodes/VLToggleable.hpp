#pragma once

// A node that can be started and stopped; a stopped effect is bypassed.
// Control thread.
class VLToggleable {
public:
    virtual ~VLToggleable() = default;

    virtual bool isStarted() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    bool isPlaying() const { return isStarted(); }
    bool isStopped() const { return !isStarted(); }
    bool isBypassed() const { return !isStarted(); }
    void play() { start(); }
    void bypass() { stop(); }
};
