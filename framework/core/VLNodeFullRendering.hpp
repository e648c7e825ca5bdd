#pragma once

#include "platform/avfaudio/NodeFullRendering.hpp"

// The framework's name for the platform's full-rendering switch: with it on, no node takes a
// shortcut around work that cannot be heard.
using VLNodeFullRendering = platform::NodeFullRendering;
