#include "platform/audiounit/AUParameterNode.hpp"

#include "platform/audiounit/AUParameterGroup.hpp"

#include <atomic>

namespace {
std::atomic<AUParameterObserverToken> gNextToken{1};
// Observers added and not yet removed, on every node of the process. A node that goes with
// observers still on it leaves its share counted, which only keeps the locked path.
std::atomic<std::size_t> gObserverCount{0};
} // namespace

AUParameterNode::AUParameterNode(std::string identifier, std::string displayName)
    : identifier_(std::move(identifier)), displayName_(std::move(displayName)) {}

std::string AUParameterNode::keyPath() const {
    std::string path = identifier_;
    for (auto group = parent(); group; group = group->parent()) {
        if (!group->parent()) break; // the tree itself has no key
        path = group->identifier() + "." + path;
    }
    return path;
}

void AUParameterNode::setImplementorValueObserver(AUImplementorValueObserver observer) {
    valueObserver_ = std::move(observer);
}

void AUParameterNode::setImplementorValueProvider(AUImplementorValueProvider provider) {
    valueProvider_ = std::move(provider);
}

void AUParameterNode::setImplementorStringFromValueCallback(AUImplementorStringFromValueCallback callback) {
    stringFromValue_ = std::move(callback);
}

const AUImplementorValueObserver* AUParameterNode::effectiveValueObserver() const {
    if (valueObserver_) return &valueObserver_;
    auto group = parent();
    return group ? group->effectiveValueObserver() : nullptr;
}

const AUImplementorValueProvider* AUParameterNode::effectiveValueProvider() const {
    if (valueProvider_) return &valueProvider_;
    auto group = parent();
    return group ? group->effectiveValueProvider() : nullptr;
}

const AUImplementorStringFromValueCallback* AUParameterNode::effectiveStringFromValue() const {
    if (stringFromValue_) return &stringFromValue_;
    auto group = parent();
    return group ? group->effectiveStringFromValue() : nullptr;
}

AUParameterObserverToken AUParameterNode::tokenByAddingParameterObserver(AUParameterObserver observer) {
    const AUParameterObserverToken token = gNextToken.fetch_add(1);
    std::lock_guard lock(observersMutex_);
    observers_.emplace_back(token, std::make_shared<AUParameterObserver>(std::move(observer)));
    gObserverCount.fetch_add(1, std::memory_order_release);
    return token;
}

void AUParameterNode::removeParameterObserver(AUParameterObserverToken token) {
    std::lock_guard lock(observersMutex_);
    gObserverCount.fetch_sub(std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; }),
                             std::memory_order_release);
}

void AUParameterNode::notifyObservers(AUParameterAddress address, AUValue value,
                                      std::optional<AUParameterObserverToken> originator) const {
    // While nobody observes any node the observer lists are passed without their locks: a
    // host's automation sets values on its render thread, which must not take one.
    if (gObserverCount.load(std::memory_order_acquire) > 0) {
        std::vector<std::shared_ptr<AUParameterObserver>> toCall;
        {
            std::lock_guard lock(observersMutex_);
            for (const auto& [token, observer] : observers_)
                if (!originator || *originator != token) toCall.push_back(observer);
        }
        // Called outside the lock so an observer may add or remove observers.
        for (const auto& observer : toCall)
            if (*observer) (*observer)(address, value);
    }
    if (auto group = parent()) group->notifyObservers(address, value, originator);
}
