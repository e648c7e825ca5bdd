#pragma once

#include "framework/Common/Nodes/VLInputConnection.hpp"
#include "framework/Common/Nodes/VLOutput.hpp"

// Anything with an input; also an output. Control thread.
class VLInput : public virtual VLOutput {
public:
    // The platform node that receives this object's input; by default its output node.
    virtual std::shared_ptr<AVAudioNode> inputNode() const { return outputNode(); }

    // This object and the bus the next connection goes to: the input node's next
    // available input bus when it is a platform mixer, otherwise bus 0.
    virtual std::shared_ptr<VLInputConnection> nextInput();

    // Disconnects all input buses, or one, of the input node; nothing when it is in no engine.
    virtual void disconnectInput();
    virtual void disconnectInput(int bus);

    // This object and the given bus.
    virtual std::shared_ptr<VLInputConnection> input(int bus);

    // The bus `nextInput()` names, without building the connection object.
    int nextInputBus() const;
};
