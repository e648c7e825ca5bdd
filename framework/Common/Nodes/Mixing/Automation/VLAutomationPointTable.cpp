/*
 * Publishes points by storing the count last: a point goes to index `n` and counts only
 * afterwards, so the last accepted index is 2046.
 */
#include "framework/Common/Nodes/Mixing/Automation/VLAutomationPointTable.hpp"

bool VLAutomationPointTable::add(const AutomationPoint& point) noexcept
{
    const int n = count_.load(std::memory_order_relaxed);
    if (n >= kCapacity) return false;
    points_[static_cast<std::size_t>(n)] = point;
    count_.store(n + 1, std::memory_order_release);
    return true;
}

void VLAutomationPointTable::clear() noexcept
{
    count_.store(0, std::memory_order_release);
    points_.fill(AutomationPoint{});
}
