#pragma once

#include <optional>

class AVAudioEngine;

namespace platform {

// The rate the output device of `engine`'s next start will run at whatever it is asked for,
// found without opening it: a running JACK server's when the engine's choice of device falls
// on JACK (the JACK device, or the automatic choice, which takes a server that answers first);
// none when the device takes the rate it is asked for, or the engine renders manually. It may
// open and close a client of the server. Control thread.
std::optional<double> imposedDeviceSampleRate(const AVAudioEngine& engine);

} // namespace platform
