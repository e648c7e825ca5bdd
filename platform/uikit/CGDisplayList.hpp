#pragma once

#include "platform/uikit/CGCanvas.hpp"

#include <vector>

// One recorded canvas step. Only the fields of its kind are meaningful.
struct CGDisplayItem {
    enum class Kind : int {
        save, restore, clip, fill, stroke, clear, text, image, shadow, beginLayer, endLayer, beginMask, endMask,
        endShadowedLayer, blendMode, gradient,
    };
    Kind kind = Kind::save;
    CGPath path = {};                               // clip, fill, stroke, clear, shadow
    CGPathFillRule rule = CGPathFillRule::winding;  // clip, fill
    UIColor color = UIColor::black();               // fill, stroke, shadow, endShadowedLayer
    CGStrokeStyle style = {};                       // stroke
    CGTextRun text = {};                            // text
    CGImageDraw image = {};                         // image
    CGGradientDraw gradient = {};                   // gradient
    CGSize shadowOffset = {};                       // shadow, endShadowedLayer
    CGFloat value = 0;                              // shadow, endShadowedLayer: blur radius; beginLayer: alpha
    CGBlendMode blendMode = CGBlendMode::normal;    // blendMode
};

// The steps a recording canvas received, in order, which tests read and which replay
// onto another canvas. Geometry is in the recording's device space. Main thread.
class CGDisplayList {
public:
    const std::vector<CGDisplayItem>& items() const noexcept { return items_; }
    bool isEmpty() const noexcept { return items_.empty(); }
    void add(CGDisplayItem item) { items_.push_back(std::move(item)); }
    void clear() { items_.clear(); }

    // The items of one kind, in order.
    std::vector<const CGDisplayItem*> itemsOfKind(CGDisplayItem::Kind kind) const;
    // The texts drawn, in order.
    std::vector<std::string> texts() const;

    // Draws every step on `canvas` with geometry mapped through `toDevice`.
    void replay(CGCanvas& canvas, const CGAffineTransform& toDevice = CGAffineTransform::identity()) const;

private:
    std::vector<CGDisplayItem> items_;
};

// A canvas that records what it is asked to draw into a display list.
class CGRecordingCanvas : public CGCanvas {
public:
    const CGDisplayList& displayList() const noexcept { return list_; }
    CGDisplayList takeDisplayList();

    void save() override;
    void restore() override;
    void clip(const CGPath& path, CGPathFillRule rule) override;
    void fill(const CGPath& path, const UIColor& color, CGPathFillRule rule) override;
    void stroke(const CGPath& path, const UIColor& color, const CGStrokeStyle& style) override;
    void clear(const CGPath& path) override;
    void drawText(const CGTextRun& run) override;
    void drawImage(const CGImageDraw& draw) override;
    void drawShadow(const CGShadow& shadow) override;
    void beginTransparencyLayer(CGFloat alpha) override;
    void endTransparencyLayer() override;
    void beginMask() override;
    void endMask() override;
    void endTransparencyLayerWithShadow(const CGShadow& shadow) override;
    void setBlendMode(CGBlendMode mode) override;
    void drawLinearGradient(const CGGradientDraw& draw) override;

private:
    void add(CGDisplayItem::Kind kind);

    CGDisplayList list_;
};
