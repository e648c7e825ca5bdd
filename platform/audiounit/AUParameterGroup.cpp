/*
 * Builds a tree in which a group owns its children through shared pointers and each child links
 * back to its group. Groups are filled once, just after construction, and the lookups then walk
 * the children in order.
 */
#include "platform/audiounit/AUParameterGroup.hpp"

AUParameterGroup::AUParameterGroup(std::string identifier, std::string name)
    : AUParameterNode(std::move(identifier), std::move(name)) {}

AUParameterGroup::~AUParameterGroup() {
    // A child since adopted by another group names that one, so its link must stay.
    for (const auto& child : children_)
        if (child->parentGroup_ == this) child->parentGroup_ = nullptr;
}

std::shared_ptr<AUParameterGroup> AUParameterGroup::create(
    std::string identifier, std::string name, std::vector<std::shared_ptr<AUParameterNode>> children) {
    std::shared_ptr<AUParameterGroup> group(new AUParameterGroup(std::move(identifier), std::move(name)));
    // adopt needs shared_from_this, which throws until a shared_ptr owns the group, so the
    // constructor cannot do this.
    group->adopt(std::move(children));
    return group;
}

void AUParameterGroup::adopt(std::vector<std::shared_ptr<AUParameterNode>> children) {
    auto self = std::static_pointer_cast<AUParameterGroup>(shared_from_this());
    for (auto& child : children) {
        if (!child) continue;
        child->parent_ = self;
        child->parentGroup_ = this;
        children_.push_back(std::move(child));
    }
}

std::vector<std::shared_ptr<AUParameter>> AUParameterGroup::allParameters() const {
    std::vector<std::shared_ptr<AUParameter>> result;
    for (const auto& child : children_) {
        if (child->isGroup()) {
            // Recursion keeps order: children a, group(b, c), d give a, b, c, d.
            auto nested = std::static_pointer_cast<AUParameterGroup>(child)->allParameters();
            result.insert(result.end(), nested.begin(), nested.end());
        } else {
            result.push_back(std::static_pointer_cast<AUParameter>(child));
        }
    }
    return result;
}

std::shared_ptr<AUParameterNode> AUParameterGroup::valueForKey(const std::string& key) const {
    // With duplicate identifiers the earliest child wins.
    for (const auto& child : children_)
        if (child->identifier() == key) return child;
    return nullptr;
}
