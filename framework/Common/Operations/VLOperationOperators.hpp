#pragma once

#include "framework/Common/Operations/VLOperation.hpp"
#include "framework/Common/Operations/VLStereoOperation.hpp"

#include <memory>

// Arithmetic on operations. Mono forms write toMono of the left operand, then the right
// operand, then the word; stereo forms keep both channels in place. Control thread.

std::shared_ptr<VLOperation> operator+(VLArgument a, VLArgument b);
std::shared_ptr<VLOperation> operator-(VLArgument a, VLArgument b);
std::shared_ptr<VLOperation> operator*(VLArgument a, VLArgument b);
std::shared_ptr<VLOperation> operator/(VLArgument a, VLArgument b);
std::shared_ptr<VLOperation> operator-(VLArgument a);

// The larger and smaller of two values; the computed operand is written first, and two
// computed operands are each reduced to mono.
std::shared_ptr<VLOperation> max(VLArgument a, VLArgument b);
std::shared_ptr<VLOperation> min(VLArgument a, VLArgument b);
std::shared_ptr<VLOperation> max(const std::shared_ptr<VLOperation>& a, const std::shared_ptr<VLOperation>& b);
std::shared_ptr<VLOperation> min(const std::shared_ptr<VLOperation>& a, const std::shared_ptr<VLOperation>& b);
std::shared_ptr<VLOperation> max(const std::shared_ptr<VLStereoOperation>& a,
                                 const std::shared_ptr<VLStereoOperation>& b);
std::shared_ptr<VLOperation> min(const std::shared_ptr<VLStereoOperation>& a,
                                 const std::shared_ptr<VLStereoOperation>& b);

// A crossfade: `balance` 0 gives b, 1 gives a (the word "cf" at position 1 - balance).
std::shared_ptr<VLOperation> mixer(VLArgument a, VLArgument b, VLArgument balance);

// Stereo scaling, division, negation, sum and difference.
std::shared_ptr<VLStereoOperation> operator*(const std::shared_ptr<VLStereoOperation>& s, VLArgument b);
std::shared_ptr<VLStereoOperation> operator*(VLArgument b, const std::shared_ptr<VLStereoOperation>& s);
std::shared_ptr<VLStereoOperation> operator*(const std::shared_ptr<VLStereoOperation>& s,
                                             const std::shared_ptr<VLStereoOperation>& b);
std::shared_ptr<VLStereoOperation> operator/(const std::shared_ptr<VLStereoOperation>& s, VLArgument b);
std::shared_ptr<VLStereoOperation> operator-(const std::shared_ptr<VLStereoOperation>& s);
std::shared_ptr<VLStereoOperation> operator+(const std::shared_ptr<VLStereoOperation>& s,
                                             const std::shared_ptr<VLStereoOperation>& t);
std::shared_ptr<VLStereoOperation> operator-(const std::shared_ptr<VLStereoOperation>& s,
                                             const std::shared_ptr<VLStereoOperation>& t);
