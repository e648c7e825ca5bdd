/*
 * Turns canvas calls into a list of plain items and plays such a list back onto another canvas.
 * CGRecordingCanvas appends one CGDisplayItem per call, in call order, filling just the fields
 * that kind uses; replay walks the items and issues the matching call for each, mapping geometry
 * on the way. A new kind therefore needs both a recording method and a case in replay. Nothing
 * here balances saves, layers or masks: they come out paired just as they went in.
 */
#include "platform/uikit/CGDisplayList.hpp"

// The pointers aim into items_, so a later add, a clear or the end of the list leaves them
// dangling.
std::vector<const CGDisplayItem*> CGDisplayList::itemsOfKind(CGDisplayItem::Kind kind) const {
    std::vector<const CGDisplayItem*> out;
    for (const CGDisplayItem& item : items_)
        if (item.kind == kind) out.push_back(&item);
    return out;
}

// Copies the strings, so unlike the pointers from itemsOfKind the result does not depend on the
// list staying alive.
std::vector<std::string> CGDisplayList::texts() const {
    std::vector<std::string> out;
    for (const CGDisplayItem* item : itemsOfKind(CGDisplayItem::Kind::text)) out.push_back(item->text.text);
    return out;
}

// `canvas` must not be the recorder that holds this list: its calls would append to items_ while
// the loop walks it.
void CGDisplayList::replay(CGCanvas& canvas, const CGAffineTransform& toDevice) const {
    const bool identity = toDevice.isIdentity();
    auto mapped = [&](const CGPath& p) { return identity ? p : p.applying(toDevice); };
    for (const CGDisplayItem& item : items_) {
        switch (item.kind) {
        case CGDisplayItem::Kind::save: canvas.save(); break;
        case CGDisplayItem::Kind::restore: canvas.restore(); break;
        case CGDisplayItem::Kind::clip: canvas.clip(mapped(item.path), item.rule); break;
        case CGDisplayItem::Kind::fill: canvas.fill(mapped(item.path), item.color, item.rule); break;
        case CGDisplayItem::Kind::stroke: {
            CGStrokeStyle style = item.style;
            // The width is not part of the path, so mapping the path does not change it: with a
            // length scale of 2, a width of 1.5 is stroked as 3. Working on a copy keeps the
            // recorded style as it was for another replay.
            style.lineWidth *= toDevice.lengthScale();
            canvas.stroke(mapped(item.path), item.color, style);
            break;
        }
        case CGDisplayItem::Kind::clear: canvas.clear(mapped(item.path)); break;
        case CGDisplayItem::Kind::text: {
            CGTextRun run = item.text;
            // The run's rectangle stays in its own space; toDevice is joined to the run's
            // transform instead. Images and gradients are handled the same way.
            run.transform = run.transform.concatenating(toDevice);
            canvas.drawText(run);
            break;
        }
        case CGDisplayItem::Kind::image: {
            CGImageDraw draw = item.image;
            draw.transform = draw.transform.concatenating(toDevice);
            canvas.drawImage(draw);
            break;
        }
        case CGDisplayItem::Kind::shadow: {
            // The offset is a displacement and goes through applyToSize, while the blur radius is
            // a length and takes the same scale as a stroke's width.
            const CGSize offset = toDevice.applyToSize(item.shadowOffset);
            canvas.drawShadow(CGShadow{mapped(item.path), item.color, offset, item.value * toDevice.lengthScale()});
            break;
        }
        case CGDisplayItem::Kind::beginLayer: canvas.beginTransparencyLayer(item.value); break;
        case CGDisplayItem::Kind::endLayer: canvas.endTransparencyLayer(); break;
        case CGDisplayItem::Kind::endShadowedLayer: {
            const CGSize offset = toDevice.applyToSize(item.shadowOffset);
            // The path is left empty because recording keeps none for this kind.
            canvas.endTransparencyLayerWithShadow(CGShadow{{}, item.color, offset, item.value * toDevice.lengthScale()});
            break;
        }
        case CGDisplayItem::Kind::blendMode: canvas.setBlendMode(item.blendMode); break;
        case CGDisplayItem::Kind::gradient: {
            CGGradientDraw draw = item.gradient;
            draw.transform = draw.transform.concatenating(toDevice);
            canvas.drawLinearGradient(draw);
            break;
        }
        case CGDisplayItem::Kind::beginMask: canvas.beginMask(); break;
        case CGDisplayItem::Kind::endMask: canvas.endMask(); break;
        }
    }
}

CGDisplayList CGRecordingCanvas::takeDisplayList() {
    CGDisplayList out = std::move(list_);
    // A moved-from list is valid but its contents are unspecified, so a fresh one makes sure the
    // next recording starts empty.
    list_ = CGDisplayList();
    return out;
}

void CGRecordingCanvas::add(CGDisplayItem::Kind kind) {
    // The other fields keep their defaults, which replay does not read for these kinds.
    CGDisplayItem item;
    item.kind = kind;
    list_.add(std::move(item));
}

void CGRecordingCanvas::save() { add(CGDisplayItem::Kind::save); }
void CGRecordingCanvas::restore() { add(CGDisplayItem::Kind::restore); }
void CGRecordingCanvas::endTransparencyLayer() { add(CGDisplayItem::Kind::endLayer); }
void CGRecordingCanvas::beginMask() { add(CGDisplayItem::Kind::beginMask); }
void CGRecordingCanvas::endMask() { add(CGDisplayItem::Kind::endMask); }

void CGRecordingCanvas::clip(const CGPath& path, CGPathFillRule rule) {
    // Designated initialisers must follow the order of the fields in CGDisplayItem; those left out
    // take their defaults.
    CGDisplayItem item{.kind = CGDisplayItem::Kind::clip, .path = path, .rule = rule};
    list_.add(std::move(item));
}

void CGRecordingCanvas::fill(const CGPath& path, const UIColor& color, CGPathFillRule rule) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::fill, .path = path, .rule = rule, .color = color};
    list_.add(std::move(item));
}

void CGRecordingCanvas::stroke(const CGPath& path, const UIColor& color, const CGStrokeStyle& style) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::stroke, .path = path, .color = color, .style = style};
    list_.add(std::move(item));
}

void CGRecordingCanvas::clear(const CGPath& path) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::clear, .path = path};
    list_.add(std::move(item));
}

void CGRecordingCanvas::drawText(const CGTextRun& run) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::text, .text = run};
    list_.add(std::move(item));
}

void CGRecordingCanvas::drawImage(const CGImageDraw& draw) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::image, .image = draw};
    list_.add(std::move(item));
}

void CGRecordingCanvas::drawShadow(const CGShadow& shadow) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::shadow,
                       .path = shadow.path,
                       .color = shadow.color,
                       .shadowOffset = shadow.offset,
                       .value = shadow.blurRadius};
    list_.add(std::move(item));
}

void CGRecordingCanvas::beginTransparencyLayer(CGFloat alpha) {
    // Replay passes this alpha on unscaled, unlike the blur radius that the shadow kinds keep in
    // the same field.
    CGDisplayItem item{.kind = CGDisplayItem::Kind::beginLayer, .value = alpha};
    list_.add(std::move(item));
}

void CGRecordingCanvas::endTransparencyLayerWithShadow(const CGShadow& shadow) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::endShadowedLayer,
                       .color = shadow.color,
                       .shadowOffset = shadow.offset,
                       .value = shadow.blurRadius};
    list_.add(std::move(item));
}

void CGRecordingCanvas::setBlendMode(CGBlendMode mode) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::blendMode, .blendMode = mode};
    list_.add(std::move(item));
}

void CGRecordingCanvas::drawLinearGradient(const CGGradientDraw& draw) {
    CGDisplayItem item{.kind = CGDisplayItem::Kind::gradient, .gradient = draw};
    list_.add(std::move(item));
}
