/*
 * Checks how layers look up actions when a property changes, and how a layer's frame derives from
 * its position, anchor point and bounds. Two recording doubles share the work: the layer notes
 * each key it is asked about and hands back its action, which in turn notes the keys it is run
 * for.
 */
#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/CAShapeLayer.hpp"
#include "platform/uikit/UIView.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CountingAction : public CAAction {
public:
    std::vector<std::string> keys;
    void runActionForKey(const std::string& key, CALayer&) override { keys.push_back(key); }
};

// The action starts out null, so a test can watch lookups alone first and then install an action
// to see it run.
class ActionLayer : public CAShapeLayer {
public:
    std::vector<std::string> asked;
    std::shared_ptr<CountingAction> action;
    std::shared_ptr<CAAction> actionForKey(const std::string& key) override {
        asked.push_back(key);
        return action;
    }
};

} // namespace

TEST(CALayer, PropertyChangesAskForAnActionAndTakeEffectAtOnce) {
    auto layer = CALayer::create<ActionLayer>();
    layer->setOpacity(0.5f);
    layer->setPath(CGPath());
    EXPECT_EQ(layer->asked, (std::vector<std::string>{"opacity", "path"}));
    EXPECT_FLOAT_EQ(layer->opacity(), 0.5f) << "no implicit animation";

    layer->action = std::make_shared<CountingAction>();
    layer->setCornerRadius(4);
    // The action holds one key because the two earlier changes were made while it was still null.
    EXPECT_EQ(layer->action->keys, (std::vector<std::string>{"cornerRadius"}));
    EXPECT_EQ(layer->cornerRadius(), 4);
}

TEST(CALayer, AViewsLayerAsksTheViewWhichHasNoAction) {
    auto view = UIView::create(CGRect(0, 0, 10, 10));
    EXPECT_EQ(view->layer().actionForKey("position"), nullptr);
    EXPECT_EQ(view->layer().delegate(), view.get());
}

TEST(CALayer, FrameFollowsPositionAnchorAndBounds) {
    auto layer = CALayer::create();
    ASSERT_TRUE(layer->setFrame(CGRect(10, 20, 40, 30)));
    // With the default anchor in the middle, the position is 10 + 40 / 2 = 30 and 20 + 30 / 2 =
    // 35. Moving the anchor keeps that position, so the frame's origin shifts to it.
    EXPECT_EQ(layer->position(), (CGPoint{30, 35}));
    layer->setAnchorPoint({0, 0});
    EXPECT_EQ(layer->frame(), CGRect(30, 35, 40, 30));
    auto sub = CALayer::create();
    sub->setFrame(CGRect(5, 5, 10, 10));
    layer->addSublayer(sub);
    EXPECT_EQ(sub->convertPoint({0, 0}, nullptr), (CGPoint{5, 5})) << "the root's own placement is not applied";
    EXPECT_EQ(sub->superlayer(), layer.get());
    sub->removeFromSuperlayer();
    EXPECT_TRUE(layer->sublayers().empty());
}
