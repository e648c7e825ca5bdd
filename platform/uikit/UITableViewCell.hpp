#pragma once

#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>
#include <string>

// One row of a table: a content view for the row's views, a text label (and a detail
// label in the styles that have one), an accessory drawn at the trailing edge, and
// the selected and highlighted states, shown by the selected-background view or by
// the selection style's colour. Cells are made with a reuse identifier and handed out
// again by their table. Main thread.
class UITableViewCell : public UIView {
public:
    // With the platform's raw values.
    enum class CellStyle : int { defaultStyle = 0, value1 = 1, value2 = 2, subtitle = 3 };
    enum class AccessoryType : int { none = 0, disclosureIndicator = 1, detailDisclosureButton = 2, checkmark = 3, detailButton = 4 };
    enum class SelectionStyle : int { none = 0, blue = 1, gray = 2, defaultStyle = 3 };
    enum class EditingStyle : int { none = 0, deleteStyle = 1, insert = 2 };

    // The width the accessory takes at the trailing edge, when there is one.
    static constexpr CGFloat kAccessoryWidth = 40;

    // `init(style:reuseIdentifier:)`: constructs a `T` with `args`, then runs its initialiser.
    template <class T = UITableViewCell, class... Args>
    static std::shared_ptr<T> create(CellStyle style, std::string reuseIdentifier, Args&&... args);

    CellStyle style() const noexcept { return style_; }
    const std::string& reuseIdentifier() const noexcept { return reuseIdentifier_; }

    // Holds the row's views; it spans the cell less the accessory.
    const std::shared_ptr<UIView>& contentView() const noexcept { return contentView_; }
    const std::shared_ptr<UILabel>& textLabel() const noexcept { return textLabel_; }
    // Null in the default style.
    const std::shared_ptr<UILabel>& detailTextLabel() const noexcept { return detailTextLabel_; }

    AccessoryType accessoryType() const noexcept { return accessoryType_; }
    void setAccessoryType(AccessoryType type);
    SelectionStyle selectionStyle() const noexcept { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }
    const std::shared_ptr<UIView>& selectedBackgroundView() const noexcept { return selectedBackground_; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const noexcept { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    // Overrides call the base first, then restyle.
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const noexcept { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);

    // Called before the table hands the cell out again; overrides call the base.
    virtual void prepareForReuse();

    // Editing controls, set by the table in its editing mode: the delete control at the
    // leading edge, the reorder grip (`UITableViewCellReorderControl`, a direct subview
    // whose first subview is the grip's image view) at the trailing edge, and the
    // "Delete" button the delete control shows. The content view makes room for them.
    static constexpr CGFloat kEditingControlWidth = 38;
    static constexpr CGFloat kDeleteButtonWidth = 74;
    bool isEditing() const noexcept { return editable_ || movable_; }
    void setEditingControls(bool editable, bool movable);
    bool showsDeleteConfirmation() const noexcept { return confirmingDelete_; }
    void setShowsDeleteConfirmation(bool shows);
    const std::shared_ptr<UIView>& deleteControl() const noexcept { return deleteControl_; }
    const std::shared_ptr<UIView>& deleteConfirmationButton() const noexcept { return deleteButton_; }
    const std::shared_ptr<UIView>& reorderControl() const noexcept { return reorderControl_; }

    void layoutSubviews() override;
    void draw(const CGRect& rect) override;

protected:
    // The style initialiser; overrides call the base first.
    virtual void initWithStyle(CellStyle style, const std::string& reuseIdentifier);
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    // Takes "reuseIdentifier", "style" and "accessoryType", and the view's keys.
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    void makeSubviews();
    void showSelection();
    void layoutEditingControls();

    CellStyle style_ = CellStyle::defaultStyle;
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIView> selectedBackground_;
    std::shared_ptr<UIView> defaultSelectedBackground_;
    AccessoryType accessoryType_ = AccessoryType::none;
    SelectionStyle selectionStyle_ = SelectionStyle::defaultStyle;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editable_ = false;
    bool movable_ = false;
    bool confirmingDelete_ = false;
    std::shared_ptr<UIView> deleteControl_;
    std::shared_ptr<UIView> deleteButton_;
    std::shared_ptr<UIView> reorderControl_;
};

template <class T, class... Args>
std::shared_ptr<T> UITableViewCell::create(CellStyle style, std::string reuseIdentifier, Args&&... args) {
    platform::uikitRequireMainThread("UITableViewCell::create");
    auto cell = platform::makeUIObject<T>(std::forward<Args>(args)...);
    static_cast<UITableViewCell&>(*cell).initWithStyle(style, reuseIdentifier);
    return cell;
}
