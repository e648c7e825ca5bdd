#pragma once

#include "platform/avfaudio/AVAudioConnectionPoint.hpp"
#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/avfaudio/AVAudioNode.hpp"

#include <memory>
#include <optional>
#include <vector>

class VLInput;
class VLInputConnection;

// Anything with an output: bus 0 of `outputNode()`.
//
// Two families of operations: `connect` adds destinations and keeps every
// connection the output already has (fan-out); `setOutput` replaces the output's
// connections by the given destinations. Without a named bus the destination's
// `nextInput()` chooses one. All wiring goes through `VLManager`'s connect
// operations, which attach what is not attached yet and protect a running engine.
// Every method runs on the control thread.
class VLOutput : public std::enable_shared_from_this<VLOutput> {
public:
    virtual ~VLOutput() = default;

    // The platform node whose output bus 0 is this object's output.
    virtual std::shared_ptr<AVAudioNode> outputNode() const = 0;

    // The engine's current destinations of output bus 0; empty when the output
    // node belongs to no engine.
    std::vector<AVAudioConnectionPoint> connectionPoints() const;
    // Makes output bus 0 feed exactly these points, in the settings' format.
    void setConnectionPoints(const std::vector<AVAudioConnectionPoint>& points);

    // Adds a connection to the destination's next input; returns the destination.
    std::shared_ptr<VLInput> connect(const std::shared_ptr<VLInput>& destination);
    // Adds a connection to an input bus of the destination; returns the destination.
    std::shared_ptr<VLInput> connect(const std::shared_ptr<VLInput>& destination, int bus);
    // Adds a connection to the connection's node and bus; returns its node.
    std::shared_ptr<VLInput> connect(const std::shared_ptr<VLInputConnection>& connection);
    // Adds connections to each destination's next input, in one write; returns the list.
    std::vector<std::shared_ptr<VLInput>> connect(const std::vector<std::shared_ptr<VLInput>>& destinations);
    // Adds connections to each connection's node and bus, in one write; returns their nodes.
    std::vector<std::shared_ptr<VLInput>> connectToInputs(
        const std::vector<std::shared_ptr<VLInputConnection>>& connections);
    // Adds a connection to a platform connection point.
    void connect(const AVAudioConnectionPoint& point);

    // Replaces the output's connections by one to the destination's next input.
    std::shared_ptr<VLInput> setOutput(const std::shared_ptr<VLInput>& destination);
    // Replaces the output's connection and the destination bus's connection by one connection.
    std::shared_ptr<VLInput> setOutput(const std::shared_ptr<VLInput>& destination, int bus,
                                       const std::optional<AVAudioFormat>& format);
    // Replaces the output's connections by the destinations' next inputs.
    std::vector<std::shared_ptr<VLInput>> setOutput(const std::vector<std::shared_ptr<VLInput>>& destinations,
                                                    const std::optional<AVAudioFormat>& format);
    // Replaces the output's connections by these points.
    void setOutput(const std::vector<AVAudioConnectionPoint>& points, const std::optional<AVAudioFormat>& format);
    std::vector<std::shared_ptr<VLInput>> setOutputToInputs(
        const std::vector<std::shared_ptr<VLInputConnection>>& connections);
    std::vector<std::shared_ptr<VLInput>> setOutputToInputs(
        const std::vector<std::shared_ptr<VLInputConnection>>& connections, const std::optional<AVAudioFormat>& format);
    void setOutput(const AVAudioConnectionPoint& point);

    // Disconnects every output bus of the output node; nothing when it is in no engine.
    void disconnectOutput();
    // Removes every connection to the destination's input node; the others stay.
    void disconnectOutput(const std::shared_ptr<VLInput>& destination);

protected:
    // Appends points to the current ones and writes the list back.
    void appendConnectionPoints(const std::vector<AVAudioConnectionPoint>& added);
};
