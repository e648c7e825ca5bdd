/*
 * Works out which bus a connection to an input node uses and clears such buses again, reaching the
 * node through the virtual `inputNode()`.
 */
#include "framework/Common/Nodes/VLInput.hpp"

#include "framework/Common/Internals/VLManager.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"

int VLInput::nextInputBus() const {
    auto node = inputNode();
    if (auto* mixer = dynamic_cast<AVAudioMixerNode*>(node.get()))
        return static_cast<int>(mixer->nextAvailableInputBus());
    // A null node fails the cast just as a non-mixer does, so both give bus 0.
    return 0;
}

std::shared_ptr<VLInputConnection> VLInput::nextInput() {
    const int bus = nextInputBus();
    // `shared_from_this()` needs an object already owned by a shared_ptr, so this cannot run in
    // its constructor.
    return std::make_shared<VLInputConnection>(std::dynamic_pointer_cast<VLInput>(shared_from_this()), bus);
}

std::shared_ptr<VLInputConnection> VLInput::input(int bus) {
    return std::make_shared<VLInputConnection>(std::dynamic_pointer_cast<VLInput>(shared_from_this()), bus);
}

void VLInput::disconnectInput() {
    auto node = inputNode();
    if (node && node->engine()) VLManager::engine()->disconnectNodeInput(node);
}

void VLInput::disconnectInput(int bus) {
    auto node = inputNode();
    // A negative bus is ignored, since the unsigned cast would turn it into a huge index.
    if (node && node->engine() && bus >= 0)
        VLManager::engine()->disconnectNodeInput(node, static_cast<AVAudioNodeBus>(bus));
}
