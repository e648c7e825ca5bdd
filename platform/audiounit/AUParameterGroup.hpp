#pragma once

#include "platform/audiounit/AUParameter.hpp"
#include "platform/audiounit/AUParameterNode.hpp"

#include <memory>
#include <string>
#include <vector>

// A named group of parameter nodes.
class AUParameterGroup : public AUParameterNode {
public:
    // A group holding `children` in order; the children become its own. Control thread.
    static std::shared_ptr<AUParameterGroup> create(std::string identifier, std::string name,
                                                    std::vector<std::shared_ptr<AUParameterNode>> children);

    // The direct children, in order. Control thread.
    const std::vector<std::shared_ptr<AUParameterNode>>& children() const noexcept { return children_; }

    // Every parameter below this group, depth first in order. Control thread.
    std::vector<std::shared_ptr<AUParameter>> allParameters() const;

    // The direct child whose identifier is `key`, or null. Control thread.
    std::shared_ptr<AUParameterNode> valueForKey(const std::string& key) const;

    bool isGroup() const noexcept override { return true; }

    // Children that outlive the group no longer reach it.
    ~AUParameterGroup() override;

protected:
    AUParameterGroup(std::string identifier, std::string name);

    // Adopts `children`; called once by the factories. Control thread.
    void adopt(std::vector<std::shared_ptr<AUParameterNode>> children);

private:
    friend class AUParameterNode;
    std::vector<std::shared_ptr<AUParameterNode>> children_;
};
