#pragma once

#include "app/panels/PresetCellDelegate.hpp"
#include "app/presets/PresetCollection.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITableViewCell.hpp"

#include <memory>
#include <optional>
#include <string>

class NSLayoutConstraint;

// One row of the banks table: a fixed collection or a bank, with edit and share buttons
// while a bank's row is selected. Main thread.
class PresetCollectionCell : public UITableViewCell {
public:
    static constexpr double editButtonWidth = 50.0;

    std::weak_ptr<UILabel> nameLabel;
    std::weak_ptr<UIButton> shareButton;
    std::weak_ptr<UIButton> editButton;
    std::weak_ptr<UIView> editButtonsView;
    std::weak_ptr<NSLayoutConstraint> editButtonWidthConstraint;
    std::shared_ptr<const PresetCollection> collection;
    std::optional<std::string> bankText;
    std::weak_ptr<PresetCollectionCellDelegate> delegate;

    // A bank other than the favourites bank.
    virtual bool isEditableBank() const;
    virtual void updateContents();

    void setSelected(bool selected, bool animated) override;
    void layoutSubviews() override;

    void editPressed();
    void sharePressed();

protected:
    void initWithStyle(CellStyle style, const std::string& reuseIdentifier) override;
    void awakeFromNib() override;
};
