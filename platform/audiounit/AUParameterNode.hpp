#pragma once

#include "platform/audiounit/AURenderEvent.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AUParameter;
class AUParameterGroup;

// A token that names one observer added to a parameter node.
using AUParameterObserverToken = std::uint64_t;

// Called with the address and new value of a parameter that changed.
using AUParameterObserver = std::function<void(AUParameterAddress, AUValue)>;

// The implementor's callbacks: the unit learns of a new value, supplies the current
// value, and formats a value (the given one, or the current one when none is given).
using AUImplementorValueObserver = std::function<void(AUParameter&, AUValue)>;
using AUImplementorValueProvider = std::function<AUValue(AUParameter&)>;
using AUImplementorStringFromValueCallback =
    std::function<std::string(AUParameter&, const AUValue*)>;

// A node of a parameter tree: a parameter or a group of nodes.
//
// The implementor callbacks set on a node apply to it and to every node below it
// that has none of its own. Observers added by token are told of every value set
// through `AUParameter::setValue`, except the one named as originator.
//
// Setting a value walks the groups above the node twice (the nearest observer, then the
// token observers) through plain pointers: a host's automation sets values on its render
// thread, where the walks touch no reference count and, on a node nobody observes by
// token, no lock.
class AUParameterNode : public std::enable_shared_from_this<AUParameterNode> {
public:
    virtual ~AUParameterNode() = default;

    // The key of the node within its group, such as "leftGain". Any thread.
    const std::string& identifier() const noexcept { return identifier_; }

    // The name shown to users, such as "Left Boosting Amount". Any thread.
    const std::string& displayName() const noexcept { return displayName_; }

    // The identifiers from the top of the tree down to this node, joined by ".". Control thread.
    std::string keyPath() const;

    // The group that holds this node, or null. Control thread.
    std::shared_ptr<AUParameterGroup> parent() const noexcept { return parent_.lock(); }

    // Implementor callbacks (see the class comment). Control thread.
    void setImplementorValueObserver(AUImplementorValueObserver observer);
    void setImplementorValueProvider(AUImplementorValueProvider provider);
    void setImplementorStringFromValueCallback(AUImplementorStringFromValueCallback callback);
    const AUImplementorValueObserver& implementorValueObserver() const noexcept { return valueObserver_; }
    const AUImplementorValueProvider& implementorValueProvider() const noexcept { return valueProvider_; }
    const AUImplementorStringFromValueCallback& implementorStringFromValueCallback() const noexcept {
        return stringFromValue_;
    }

    // Adds an observer of value changes of this node and the nodes below it. Control thread.
    AUParameterObserverToken tokenByAddingParameterObserver(AUParameterObserver observer);

    // Removes the observer that the token names; an unknown token is ignored. Control thread.
    void removeParameterObserver(AUParameterObserverToken token);

    // True when the node is a group. Any thread.
    virtual bool isGroup() const noexcept { return false; }

protected:
    AUParameterNode(std::string identifier, std::string displayName);

    // The nearest callbacks on this node or above it, or null. Control thread.
    const AUImplementorValueObserver* effectiveValueObserver() const;
    const AUImplementorValueProvider* effectiveValueProvider() const;
    const AUImplementorStringFromValueCallback* effectiveStringFromValue() const;

    // Tells the observers of this node and of every group above it, except `originator`.
    void notifyObservers(AUParameterAddress address, AUValue value,
                         std::optional<AUParameterObserverToken> originator) const;

private:
    friend class AUParameterGroup;

    std::string identifier_;
    std::string displayName_;
    std::weak_ptr<AUParameterGroup> parent_;
    // The same group for the walks of a set: it holds this node, and clears the pointer when
    // it goes before the node does.
    AUParameterGroup* parentGroup_ = nullptr;
    AUImplementorValueObserver valueObserver_;
    AUImplementorValueProvider valueProvider_;
    AUImplementorStringFromValueCallback stringFromValue_;

    // Token observers added here and not yet removed: a set passes a node without any
    // without its lock.
    std::atomic<std::size_t> observerCount_{0};
    mutable std::mutex observersMutex_;
    std::vector<std::pair<AUParameterObserverToken, std::shared_ptr<AUParameterObserver>>> observers_;
};
