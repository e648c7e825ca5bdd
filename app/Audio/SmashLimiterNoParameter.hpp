#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/PeakLimiter/VLPeakLimiter.hpp"

#include <memory>

// The holder of the instrument's end limiter.
class SmashLimiterNoParameter {
public:
    explicit SmashLimiterNoParameter(std::shared_ptr<VLPeakLimiter> limiter) : limiter(std::move(limiter)) {}
    std::shared_ptr<VLPeakLimiter> limiter;
};
