/*
 * Turns a stored destination into a platform connection point, a missing destination giving a null
 * node and a negative bus becoming 0.
 */
#include "framework/Common/Nodes/VLInputConnection.hpp"

#include "framework/Common/Nodes/VLInput.hpp"

AVAudioConnectionPoint VLInputConnection::avConnection() const {
    return AVAudioConnectionPoint(node ? node->inputNode() : nullptr, bus < 0 ? 0u : static_cast<AVAudioNodeBus>(bus));
}
