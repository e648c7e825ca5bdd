/*
 * Climbs a parameter tree from a node towards its top to build a key path, find the nearest
 * implementor callback or tell token observers of a new value. The callback lookups and
 * notifyObservers follow the plain parentGroup_ pointer, while keyPath follows the owning
 * parent(). Observers sit in a list per node, changed under that node's mutex and mirrored in
 * observerCount_.
 */
#include "platform/audiounit/AUParameterNode.hpp"

#include "platform/audiounit/AUParameterGroup.hpp"

#include <atomic>

namespace {
// One counter serves all nodes, so an originator token matches a single observer even though
// notifyObservers compares it at several levels of the tree.
std::atomic<AUParameterObserverToken> gNextToken{1};
} // namespace

AUParameterNode::AUParameterNode(std::string identifier, std::string displayName)
    : identifier_(std::move(identifier)), displayName_(std::move(displayName)) {}

std::string AUParameterNode::keyPath() const {
    std::string path = identifier_;
    // For a parameter "cutoff" in a group "filter" directly under the tree, the path starts as
    // "cutoff" and becomes "filter.cutoff"; the next group is the tree, which has no parent, so
    // the loop stops.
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

// An empty function counts as not set, so storing one makes the node fall back to the callback
// above it. The result points into the node that holds the callback, so it is good only while that
// node lives.
const AUImplementorValueObserver* AUParameterNode::effectiveValueObserver() const {
    for (const AUParameterNode* node = this; node; node = node->parentGroup_)
        if (node->valueObserver_) return &node->valueObserver_;
    return nullptr;
}

const AUImplementorValueProvider* AUParameterNode::effectiveValueProvider() const {
    for (const AUParameterNode* node = this; node; node = node->parentGroup_)
        if (node->valueProvider_) return &node->valueProvider_;
    return nullptr;
}

const AUImplementorStringFromValueCallback* AUParameterNode::effectiveStringFromValue() const {
    for (const AUParameterNode* node = this; node; node = node->parentGroup_)
        if (node->stringFromValue_) return &node->stringFromValue_;
    return nullptr;
}

AUParameterObserverToken AUParameterNode::tokenByAddingParameterObserver(AUParameterObserver observer) {
    const AUParameterObserverToken token = gNextToken.fetch_add(1);
    std::lock_guard lock(observersMutex_);
    // Shared ownership lets notifyObservers keep a callable alive while calling it, even if the
    // observer is removed in the meantime.
    observers_.emplace_back(token, std::make_shared<AUParameterObserver>(std::move(observer)));
    // Stored while the lock is held, so the count follows the list changes in their order.
    observerCount_.store(observers_.size(), std::memory_order_release);
    return token;
}

void AUParameterNode::removeParameterObserver(AUParameterObserverToken token) {
    std::lock_guard lock(observersMutex_);
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
    observerCount_.store(observers_.size(), std::memory_order_release);
}

void AUParameterNode::notifyObservers(AUParameterAddress address, AUValue value,
                                      std::optional<AUParameterObserverToken> originator) const {
    // Runs from this node up to the top; a skipped node still leads on to its parent.
    for (const AUParameterNode* node = this; node; node = node->parentGroup_) {
        // A node nobody observes is passed without its lock.
        if (node->observerCount_.load(std::memory_order_acquire) == 0) continue;
        std::vector<std::shared_ptr<AUParameterObserver>> toCall;
        {
            std::lock_guard lock(node->observersMutex_);
            for (const auto& [token, observer] : node->observers_)
                if (!originator || *originator != token) toCall.push_back(observer);
        }
        // Called outside the lock so an observer may add or remove observers.
        for (const auto& observer : toCall)
            if (*observer) (*observer)(address, value);
    }
}
