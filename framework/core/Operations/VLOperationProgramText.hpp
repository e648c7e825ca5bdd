#pragma once

#include "framework/Common/Operations/VLOperation.hpp"
#include "framework/Common/Operations/VLStereoOperation.hpp"

#include <memory>
#include <string>
#include <vector>

// The program texts the operation nodes make from operation graphs. Control thread.
namespace operation_text {

// A mono result's text and " dup " (both channels), a stereo result's text and " swap " (the
// left value on top, for channel 0); any other result logs `failure` and gives "".
std::string fromResult(const std::shared_ptr<VLComputedParameter>& result, const char* failure);

// For two channels element 1's text, a blank and element 0's text (element 0 on top, for
// channel 0); for any other count element 0's text. No elements log `failure` and give "";
// one element for two channels plays on both.
std::string fromChannels(int channelCount, const std::vector<std::shared_ptr<VLOperation>>& operations,
                         const char* failure);

} // namespace operation_text
