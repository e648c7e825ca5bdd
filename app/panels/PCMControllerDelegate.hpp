#pragma once

#include <memory>

class Conductor;

// What the sound browser asks of the panel that opens it.
class PCMControllerDelegate {
public:
    virtual ~PCMControllerDelegate() = default;
    // The engine owner the chosen sounds go to; none loads nothing.
    virtual std::shared_ptr<Conductor> delegateConductor() const = 0;
    // Done was pressed.
    virtual void closeSoundBrowser() = 0;
};
