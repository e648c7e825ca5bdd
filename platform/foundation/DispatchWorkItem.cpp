/*
 * Checks the cancel flag once, just before calling the block, so cancelling does not interrupt a
 * block already running.
 */
#include "platform/foundation/DispatchWorkItem.hpp"

#include <utility>

DispatchWorkItem::DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}

std::shared_ptr<DispatchWorkItem> DispatchWorkItem::make(std::function<void()> block) {
    return std::make_shared<DispatchWorkItem>(std::move(block));
}

void DispatchWorkItem::perform() {
    if (!cancelled_ && block_) block_();
}
