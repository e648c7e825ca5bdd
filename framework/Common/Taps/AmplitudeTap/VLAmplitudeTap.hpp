#pragma once

#include "framework/Common/Nodes/VLNode.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// Keeps the root-mean-square amplitude of the left and right channels of a node's
// output, measured on every buffer a platform tap on the node delivers.
//
// Threads: the control thread starts, stops and moves the tap; the tap thread writes
// the two values and any thread reads them.
class VLAmplitudeTap {
public:
    // A stopped tap on `input` (may be null) delivering `bufferSize` frames per buffer. Control thread.
    explicit VLAmplitudeTap(std::shared_ptr<VLNode> input, std::uint32_t bufferSize = 1024);
    // Removes the tap when started. Control thread.
    virtual ~VLAmplitudeTap();
    VLAmplitudeTap(const VLAmplitudeTap&) = delete;
    VLAmplitudeTap& operator=(const VLAmplitudeTap&) = delete;

    virtual std::uint32_t bufferSize() const { return bufferSize_; }
    virtual bool isStarted() const { return isStarted_; }
    // Changes only the flag.
    virtual void setIsStarted(bool started) { isStarted_ = started; }

    virtual int bus() const { return bus_; }
    // While started, moves the tap to the new bus (the values restart from 0).
    virtual void setBus(int bus);

    virtual std::shared_ptr<VLNode> input() const { return input_; }
    // Another node while started stops the tap and starts it on the new node.
    virtual void setInput(std::shared_ptr<VLNode> input);

    // Mean of the two channel values. Any thread.
    virtual float amplitude() const;
    // Any thread.
    virtual float leftAmplitude() const;
    virtual float rightAmplitude() const;

    // Installs the tap when there is an input and the tap is not started; a node in no
    // engine logs "The tapped node isn't attached to the engine" and stays started.
    virtual void start();
    // Removes the tap, clears the flag and zeroes both values.
    virtual void stop();
    // Removes the platform tap on `bus` (logs as `start` when the node is in no engine).
    virtual void removeTap();
    // Stops when started, then forgets the input.
    virtual void dispose();

private:
    using Amplitudes = std::array<std::atomic<float>, 2>;

    void zeroAmplitudes();

    std::shared_ptr<Amplitudes> amp_ = std::make_shared<Amplitudes>();
    std::uint32_t bufferSize_;
    bool isStarted_ = false;
    int bus_ = 0;
    std::shared_ptr<VLNode> input_;
};
