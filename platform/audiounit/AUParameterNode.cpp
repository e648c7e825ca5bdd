#include "platform/audiounit/AUParameterNode.hpp"

#include "platform/audiounit/AUParameterGroup.hpp"

#include <atomic>

namespace {
std::atomic<AUParameterObserverToken> gNextToken{1};
}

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
    return token;
}

void AUParameterNode::removeParameterObserver(AUParameterObserverToken token) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void AUParameterNode::notifyObservers(AUParameterAddress address, AUValue value,
                                      std::optional<AUParameterObserverToken> originator) const {
    std::vector<std::shared_ptr<AUParameterObserver>> toCall;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, observer] : observers_)
            if (!originator || *originator != token) toCall.push_back(observer);
    }
    // Called outside the lock so an observer may add or remove observers.
    for (const auto& observer : toCall)
        if (*observer) (*observer)(address, value);
    if (auto group = parent()) group->notifyObservers(address, value, originator);
}
