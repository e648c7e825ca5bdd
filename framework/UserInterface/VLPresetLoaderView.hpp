#pragma once

#include "framework/UserInterface/VLLoaderBarView.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIFont.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A one-line bar that shows one name of a list of preset names and steps through the
// list with an up and a down arrow at its right end, reporting each chosen name. A
// status box at the left carries a caption and is green while a name is shown, red
// with "None" otherwise. Colours left unset follow the stylist's theme. Main thread.
class VLPresetLoaderView : public VLLoaderBarView {
public:
    using Callback = std::function<void(const std::string&)>;

    // `init(presets:frame:font:fontSize:initialIndex:callback:)`: shows the name at
    // `initialIndex` when it lies in the list, else nothing; the callback is not called.
    static std::shared_ptr<VLPresetLoaderView> create(std::vector<std::string> presets, const CGRect& frame,
                                                      UIFont font, CGFloat fontSize, int initialIndex,
                                                      Callback callback);

    // Stored only; shown at the next redraw.
    const std::string& label() const noexcept { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    const std::vector<std::string>& presets() const noexcept { return presets_; }
    void setPresets(std::vector<std::string> presets) { presets_ = std::move(presets); }
    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // Stored and exposed; the texts always use the bold system font of 24 points.
    CGFloat fontSize() const noexcept { return fontSize_; }
    void setFontSize(CGFloat size) noexcept { fontSize_ = size; }
    const UIFont& font() const noexcept { return font_; }
    void setFont(UIFont font) { font_ = std::move(font); }

    int currentIndex() const noexcept { return currentIndex_; }
    bool isPresetLoaded() const noexcept { return isPresetLoaded_; }

    // The bar for the bounds, with `presetName` in a green box when `isPresetLoaded`,
    // else in a red one.
    void drawPresetLoader(const std::string& presetName, bool isPresetLoaded);
    // The shown name, or "None" when nothing is loaded or the index lies outside a list
    // shortened since.
    void draw(const CGRect& rect) override;
    // Began on an arrow: the neighbouring name, wrapping, reported and redrawn; elsewhere
    // nothing is loaded from the next redraw on. Moved: while loaded, the name is
    // reported again with a redraw.
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;

protected:
    // `init(frame:)`: the three default names, nothing loaded.
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    // Takes "label", "fontSize" and "borderWidth", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    void wrapAndReport();

    UIBezierPath presetOuterPath_;
    UIBezierPath upOuterPath_;
    UIBezierPath downOuterPath_;
    // Contains no point: no drawing gives the drag strip a shape.
    UIBezierPath turboScrollPath_;
    int currentIndex_ = 0;
    std::string label_ = "Preset";
    std::vector<std::string> presets_;
    Callback callback_ = [](const std::string&) {};
    bool isPresetLoaded_ = false;
    CGFloat fontSize_ = 24;
    UIFont font_ = UIFont::boldSystemFont(24);
};
