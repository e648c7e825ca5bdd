#pragma once

#include <cstdint>

// Scalar types shared by the engine, its nodes and its buffers.

// A position on a sample timeline, in frames.
using AVAudioFramePosition = std::int64_t;

// A number of frames.
using AVAudioFrameCount = std::uint32_t;

// The number of an input or output bus of a node.
using AVAudioNodeBus = std::uint32_t;

// The number of channels of a format.
using AVAudioChannelCount = std::uint32_t;
