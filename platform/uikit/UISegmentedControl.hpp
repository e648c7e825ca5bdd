#pragma once

#include "platform/uikit/NSTextAttributes.hpp"
#include "platform/uikit/UIControl.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// A row of equally wide segments with a title each, one of them selected: a touch that
// begins on a segment other than the selected one selects it and sends value-changed.
// The selected segment is filled with the selected-segment tint; titles are drawn in the
// title attributes of their state (selected or normal). Main thread.
class UISegmentedControl : public UIControl {
public:
    static constexpr int kNoSegment = -1;

    // Made with the titles, none selected.
    static std::shared_ptr<UISegmentedControl> withItems(const std::vector<std::string>& items,
                                                         const CGRect& frame = {});

    std::size_t numberOfSegments() const noexcept { return titles_.size(); }
    void insertSegment(std::string title, std::size_t index);
    void removeAllSegments();
    // Null outside the segments.
    std::optional<std::string> titleForSegment(std::size_t index) const;
    void setTitle(std::string title, std::size_t index);

    // `kNoSegment` or an index of a segment; other indexes are refused (logged, unchanged).
    // Setting it from code sends nothing.
    int selectedSegmentIndex() const noexcept { return selected_; }
    void setSelectedSegmentIndex(int index);

    std::optional<UIColor> selectedSegmentTintColor() const { return selectedTint_; }
    void setSelectedSegmentTintColor(std::optional<UIColor> color);
    // The attributes of the titles in a state (normal or selected); a state without its own
    // falls back to normal, then to the default attributes.
    NSTextAttributes titleTextAttributes(unsigned state) const;
    void setTitleTextAttributes(std::optional<NSTextAttributes> attributes, unsigned state);

    // The segment under a point of the control's bounds, or `kNoSegment`.
    int segmentAt(CGPoint point) const;
    CGRect segmentFrame(std::size_t index) const;

    bool beginTracking(const UITouch& touch, const UIEvent* event) override;
    void draw(const CGRect& rect) override;

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    std::vector<std::string> titles_;
    int selected_ = kNoSegment;
    std::optional<UIColor> selectedTint_;
    std::map<unsigned, NSTextAttributes> attributes_;
};
