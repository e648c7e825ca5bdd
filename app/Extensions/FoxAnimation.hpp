#pragma once

#include "platform/uikit/UIImage.hpp"

#include <memory>
#include <string>
#include <vector>

// The fox's numbered frames: the images named by the prefix and 0 to count - 1 (missing
// ones left out), mirrored when asked. Main thread.
std::vector<std::shared_ptr<const UIImage>> foxFrames(const std::string& prefix, int count, bool flipped = false);

// Those frames as one repeating animated image of `durationSeconds`; null without frames.
std::shared_ptr<const UIImage> foxAnimation(const std::string& prefix, int count, double durationSeconds,
                                            bool flipped = false);
