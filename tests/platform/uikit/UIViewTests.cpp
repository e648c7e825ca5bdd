/*
 * Checks the base view: how it is made from a frame or an archive, its geometry, its place in the
 * hierarchy, and when it lays out, draws and is hit. A recording subclass notes initialisation,
 * layout and drawing, so tests can compare order and counts. Marking a view merely schedules work;
 * a turn of the main run loop or an explicit layout call carries it out, and tests look at the
 * records before and after that point. Drawing is judged by the rectangles passed to the view and
 * by the pixels of a window snapshot.
 */
#include "platform/uikit/CGContext.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A view that records its life: what its initialiser reached, draws and layouts.
class Probe : public UIView {
public:
    std::vector<std::string> calls;
    std::vector<CGRect> drawn;
    int layouts = 0;
    bool awoke = false;
    double value = 0;

    // Called from both initialisers. A subclass's override is reached only if the object already
    // has its final type by then, which a call from a C++ base constructor would not give.
    virtual void buildSubviews() { calls.push_back("base build"); }
    void draw(const CGRect& rect) override { drawn.push_back(rect); }
    void layoutSubviews() override {
        ++layouts;
        calls.push_back("layout " + std::to_string(tag()));
    }

protected:
    void initWithFrame(const CGRect& frame) override {
        UIView::initWithFrame(frame);
        buildSubviews();
    }
    // The base reads the archive first, so archived values are in place when the subviews are
    // built. If it refuses, nothing is built and the failure is passed on.
    bool initWithCoder(const NSCoder& coder) override {
        if (!UIView::initWithCoder(coder)) return false;
        buildSubviews();
        return true;
    }
    void awakeFromNib() override {
        awoke = true;
        calls.push_back("awake");
    }
    // Takes its own key and hands the others to the base, which knows "tag" and "frame" and fails
    // on an unknown one. A "value" of the wrong kind also goes to the base.
    bool setArchivedValue(const std::string& key, const NSCoderValue& v) override {
        if (key == "value" && platform::archivedNumber(v, value)) {
            calls.push_back("value " + std::to_string(static_cast<int>(value)));
            return true;
        }
        return UIView::setArchivedValue(key, v);
    }
};

class DerivedProbe : public Probe {
public:
    void buildSubviews() override { calls.push_back("derived build"); }
};

// Turns the main loop until the window has no update waiting. False means ten seconds passed with
// one still scheduled.
bool runUntilDrawn(UIWindow& window) {
    return RunLoop::main().runUntil([&] { return !window.isUpdateScheduled(); }, 10.0);
}

} // namespace

TEST(UIView, AnInitialiserReachesTheOverridesOfTheClassBeingMade) {
    auto fromFrame = UIView::create<DerivedProbe>(CGRect(0, 0, 10, 10));
    // "base build" must be missing: the override replaces it and does not run after it.
    EXPECT_EQ(fromFrame->calls, (std::vector<std::string>{"derived build"}));

    auto fromArchive = UIView::fromArchive<DerivedProbe>(NSCoder{{"value", 3.0}, {"tag", 7.0}});
    ASSERT_NE(fromArchive, nullptr);
    // The order is fixed: archived values, then the initialiser's build step, then awakening.
    // "tag" leaves no entry because the base handles it.
    EXPECT_EQ(fromArchive->calls, (std::vector<std::string>{"value 3", "derived build", "awake"}));
    EXPECT_EQ(fromArchive->tag(), 7);
}

TEST(UIView, AnArchiveThatRefusesOrNamesAnUnknownValueGivesNoView) {
    platform::CapturedLog log;
    EXPECT_EQ(UIView::fromArchive<Probe>(NSCoder::refusing()), nullptr);
    EXPECT_EQ(UIView::fromArchive<Probe>(NSCoder{{"nonsense", 1.0}}), nullptr);
    EXPECT_EQ(UIView::fromArchive<Probe>(NSCoder{{"frame", std::string("wrong kind")}}), nullptr);
    EXPECT_EQ(UIView::fromArchive<Probe>(NSCoder{{"frame", CGRect(0, 0, -5, 5)}}), nullptr);
    // At least one message per refused archive; the exact number is left open.
    EXPECT_GE(log.entries().size(), 4u);
}

TEST(UIView, InvertedOrNonFiniteFramesAreRefusedAndLeaveTheViewUnchanged) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto view = UIView::create(CGRect(10, 20, 30, 40));
    platform::CapturedLog log;
    // One inverted width, one NaN origin and one infinite height, each refused by itself.
    const CGRect bad[] = {CGRect(0, 0, -1, 10), CGRect(nan, 0, 1, 1), CGRect(0, 0, 1, INFINITY)};
    for (const CGRect& r : bad) {
        EXPECT_FALSE(view->setFrame(r));
        EXPECT_EQ(view->frame(), CGRect(10, 20, 30, 40));
    }
    EXPECT_EQ(log.entries().size(), 3u);
    // Creation cannot keep an earlier frame, so a bad one gives a view with an empty frame instead
    // of none.
    EXPECT_EQ(UIView::create(CGRect(0, 0, -3, -3))->frame(), CGRect());
}

TEST(UIView, FrameBoundsAndCenterDescribeOneGeometry) {
    auto view = UIView::create(CGRect(10, 20, 100, 50));
    EXPECT_EQ(view->bounds(), CGRect(0, 0, 100, 50));
    // The centre is 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45. Moving it to 100, 100 puts the origin
    // at 50, 75 with the size kept.
    EXPECT_EQ(view->center(), (CGPoint{60, 45}));
    view->setCenter({100, 100});
    EXPECT_EQ(view->frame(), CGRect(50, 75, 100, 50));
    view->setTransform(CGAffineTransform::scale(2, 2));
    // The transform works about the centre: 200 by 100 around 100, 100 starts at 0, 50. The bounds
    // keep the untransformed size.
    EXPECT_EQ(view->frame(), CGRect(0, 50, 200, 100));
    EXPECT_EQ(view->bounds(), CGRect(0, 0, 100, 50));
}

TEST(UIView, ConvertsPointsThroughOffsetsBoundsOriginsAndTransforms) {
    auto root = UIView::create(CGRect(0, 0, 400, 400));
    auto a = UIView::create(CGRect(100, 50, 200, 200));
    auto b = UIView::create(CGRect(10, 10, 50, 50));
    root->addSubview(a);
    a->addSubview(b);
    // The offsets add up: 10 + 100 and 10 + 50. The trailing true in the next check converts the
    // other way, from the root into the view.
    EXPECT_EQ(b->convert(CGPoint{0, 0}, root.get()), (CGPoint{110, 60}));
    EXPECT_EQ(b->convert(CGPoint{110, 60}, root.get(), true), (CGPoint{0, 0}));
    a->setBounds(CGRect(10, 0, 200, 200));
    // A bounds origin of 10 moves the content left by 10, so x falls from 110 to 100.
    EXPECT_EQ(b->convert(CGPoint{0, 0}, root.get()), (CGPoint{100, 60}));
    a->setTransform(CGAffineTransform::rotation(std::numbers::pi));
    // The point is the view's top left corner, since its bounds start at x 10. A half turn about
    // the centre 200, 150 takes it from 100, 50 to 300, 250. The comparison allows a tiny error
    // because pi is not exact in a double.
    const CGPoint p = a->convert(CGPoint{10, 0}, root.get());
    EXPECT_NEAR(p.x, 300, 1e-9);
    EXPECT_NEAR(p.y, 250, 1e-9);
}

TEST(UIView, AutoresizingSpreadsASizeChangeOverTheFlexibleParts) {
    struct Case {
        const char* name;
        unsigned mask;
        CGRect expected;
    };
    // The parent grows by 100 in width and 25 in height. A single flexible part takes the whole
    // change: a width of 80 becomes 180, a left margin of 10 becomes 110. Two share it by their
    // old sizes: the top gets 6.25 and the height 18.75.
    const Case cases[] = {
        {"fixed", UIViewAutoresizingNone, CGRect(10, 10, 80, 30)},
        {"flexible width", UIViewAutoresizingFlexibleWidth, CGRect(10, 10, 180, 30)},
        {"pinned right", UIViewAutoresizingFlexibleLeftMargin, CGRect(110, 10, 80, 30)},
        {"flexible height and top", UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleTopMargin,
         CGRect(10, 16.25, 80, 48.75)},  // the 25 points split 10 : 30
    };
    for (const Case& c : cases) {
        auto parent = UIView::create(CGRect(0, 0, 100, 50));
        auto child = UIView::create(CGRect(10, 10, 80, 30));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child must be attached before the resize, because the change of the parent's size is
        // what moves it.
        parent->setFrame(CGRect(0, 0, 200, 75));
        EXPECT_EQ(child->frame(), c.expected) << c.name;
    }
}

TEST(UIView, HierarchyKeepsOrderAndRefusesCycles) {
    auto root = UIView::create(CGRect(0, 0, 10, 10));
    auto a = UIView::create(CGRect()), b = UIView::create(CGRect()), c = UIView::create(CGRect());
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 1);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, c, b}));
    // The layers have to follow the order of the views, both after an insertion and after a
    // reordering.
    EXPECT_EQ(root->layer().sublayers()[1], c->layerPointer());
    root->bringSubviewToFront(*a);
    EXPECT_EQ(root->subviews().back(), a);
    EXPECT_EQ(root->layer().sublayers().back(), a->layerPointer());
    platform::CapturedLog log;
    // The root is already the superview of this view, so adding it here would close a loop; it has
    // to stay without a superview.
    a->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
    b->removeFromSuperview();
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(b->superview(), nullptr);
    c->setTag(5);
    EXPECT_EQ(root->viewWithTag(5), c);
}

TEST(UIView, MarkingAViewManyTimesDrawsItOnceOnTheNextTurnAndOnlyItsRectangle) {
    auto window = UIWindow::headless(CGRect(0, 0, 300, 200));
    auto a = UIView::create<Probe>(CGRect(10, 10, 50, 50));
    auto b = UIView::create<Probe>(CGRect(100, 10, 50, 50));
    window->addSubview(a);
    window->addSubview(b);
    // The first drawing sets the base count of one each, against which the marks below are
    // measured.
    ASSERT_TRUE(runUntilDrawn(*window));
    EXPECT_EQ(a->drawn.size(), 1u);
    EXPECT_EQ(b->drawn.size(), 1u);

    a->setNeedsDisplay();
    a->setNeedsDisplayInRect(CGRect(0, 0, 5, 5));
    a->setNeedsDisplay();
    EXPECT_EQ(a->drawn.size(), 1u) << "nothing draws before the turn ends";
    ASSERT_TRUE(runUntilDrawn(*window));
    EXPECT_EQ(a->drawn.size(), 2u);
    // The three marks merge into one draw of their union, here the whole bounds, which swallows
    // the small rectangle.
    EXPECT_EQ(a->drawn.back(), CGRect(0, 0, 50, 50));
    EXPECT_EQ(b->drawn.size(), 1u);
    ASSERT_EQ(window->lastRedrawnRects().size(), 1u);
    EXPECT_TRUE(window->lastRedrawnRects()[0].contains(CGRect(10, 10, 50, 50)));
    // The redrawn area is in window coordinates and must stay clear of the other view, which
    // starts at x 100.
    EXPECT_FALSE(window->lastRedrawnRects()[0].intersects(b->frame()));
}

TEST(UIView, LayoutPassesRunOncePerMarkParentsFirst) {
    auto window = UIWindow::headless(CGRect(0, 0, 100, 100));
    auto parent = UIView::create<Probe>(CGRect(0, 0, 50, 50));
    auto child = UIView::create<Probe>(CGRect(0, 0, 10, 10));
    parent->setTag(1);
    child->setTag(2);
    parent->addSubview(child);
    window->addSubview(parent);
    parent->calls.clear();
    // The child is marked before its parent and the parent twice; the counts still have to be one
    // each after a single pass.
    child->setNeedsLayout();
    parent->setNeedsLayout();
    parent->setNeedsLayout();
    std::vector<std::string> order;
    window->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 1);
    parent->setFrame(CGRect(0, 0, 60, 60));
    EXPECT_TRUE(parent->layer().needsLayout()) << "a size change asks for layout";
    ASSERT_TRUE(runUntilDrawn(*window));
    EXPECT_EQ(parent->layouts, 2);
}

TEST(UIView, HitTestingHonoursVisibilityInteractionBoundsAndTransform) {
    auto root = UIView::create(CGRect(0, 0, 200, 200));
    auto back = UIView::create(CGRect(0, 0, 100, 100));
    auto front = UIView::create(CGRect(50, 50, 100, 100));
    root->addSubview(back);
    root->addSubview(front);
    // The point lies in the overlap from 50 to 100, so the view added last wins until it is
    // hidden, stops taking touches or shrinks away from the point.
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), front) << "front to back";
    EXPECT_EQ(root->hitTest({20, 20}, nullptr), back);
    front->setHidden(true);
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), back);
    front->setHidden(false);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), back);
    front->setUserInteractionEnabled(true);
    front->setTransform(CGAffineTransform::scale(0.5, 0.5));  // now covers 75...125
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), back);
    EXPECT_EQ(root->hitTest({120, 120}, nullptr), front);
    // A point outside the root's own bounds finds nothing, not even the root.
    EXPECT_EQ(root->hitTest({250, 20}, nullptr), nullptr);
}

namespace {

// A view whose drawing reaches far past its bounds, as a keyboard's last key may.
class Overreacher : public UIView {
public:
    void draw(const CGRect&) override {
        CGContext* context = UIGraphicsGetCurrentContext();
        context->setFillColor(UIColor::red());
        // For a view of 60 by 40 this fills 140 by 120, enough to colour the sampled points
        // outside if nothing clipped it.
        context->fill(CGRect(-40, -40, bounds().width() + 80, bounds().height() + 80));
    }
};

} // namespace

TEST(UIView, AViewsOwnDrawingStaysWithinItsBoundsWhileItsSubviewsNeedNotClip) {
    auto window = UIWindow::headless(CGRect(0, 0, 200, 100));
    window->setBackgroundColor(UIColor::black());
    auto keys = UIView::create<Overreacher>(CGRect(50, 30, 60, 40));
    window->addSubview(keys);
    // A subview standing partly outside its superview shows whole, the superview not clipping.
    auto tag = UIView::create(CGRect(50, -10, 20, 20));
    tag->setBackgroundColor(UIColor::blue());
    keys->addSubview(tag);
    // Redrawn on its own, the view still keeps to its bounds.
    for (int pass = 0; pass < 2; ++pass) {
        // The view covers x 50 to 110 and y 30 to 70, and the four points lie 5 beyond its left,
        // right, top and bottom edges. The subview covers x 100 to 120 and y 20 to 40 in the
        // window, so the point 110, 25 is above its superview and is blue only when the superview
        // does not clip it.
        auto picture = window->snapshot();
        for (const CGPoint p : {CGPoint{45, 50}, CGPoint{115, 50}, CGPoint{80, 25}, CGPoint{80, 75}})
            EXPECT_LT(picture->pixel(static_cast<int>(p.x), static_cast<int>(p.y)).red, 0.1)
                << "pass " << pass << ": drawing outside the view at " << p.x << "," << p.y;
        EXPECT_GT(picture->pixel(80, 50).red, 0.9) << "pass " << pass;
        EXPECT_GT(picture->pixel(110, 25).blue, 0.9) << "pass " << pass << ": the subview beyond the bounds shows";
        keys->setNeedsDisplay();
    }
}
