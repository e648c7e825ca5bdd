#pragma once

#include "app/panels/PresetCellDelegate.hpp"
#include "app/presets/InstrumentPreset.hpp"
#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITableViewCell.hpp"

#include <cstdint>
#include <memory>
#include <optional>

class NSLayoutConstraint;

// One row of the presets table: the row's text and, while the row is selected, a strip
// of rename, duplicate, share and favourite buttons that act on the conductor's current
// preset through the presets screen. It draws its own selection look and tints the
// reorder grip white. Main thread.
class PresetCell : public UITableViewCell {
public:
    static constexpr double cellButtonWidth = 172.0;

    std::weak_ptr<UILabel> presetNameLabel;
    std::weak_ptr<UIButton> renameButton;
    std::weak_ptr<UIButton> shareButton;
    std::weak_ptr<UIButton> duplicateButton;
    std::weak_ptr<UIButton> favoriteButton;
    std::weak_ptr<UIView> cellButtons;
    std::weak_ptr<NSLayoutConstraint> cellButtonWidthConstraint;
    std::weak_ptr<PresetCellDelegate> delegate;
    std::optional<InstrumentPreset> preset;

    virtual void configure(const InstrumentPreset& preset, std::optional<std::uint8_t> programNumber,
                           std::optional<std::uint8_t> bankNumber, bool isFavorite);
    // The row's text: "<bank> ▸ <program>: <name>", parts without a number left out.
    static std::string rowText(const std::string& name, std::optional<std::uint8_t> programNumber,
                               std::optional<std::uint8_t> bankNumber);

    void setSelected(bool selected, bool animated) override;
    void layoutSubviews() override;

    void editPressed();
    void duplicatePressed();
    void sharePressed();
    void favoritePressed();
    void shareCurrentPreset();
    void toggleCurrentFavorite();

protected:
    void initWithStyle(CellStyle style, const std::string& reuseIdentifier) override;
    void awakeFromNib() override;
};

// Removes a share file once the share sheet has closed, logging a failure.
void removeTemporaryShareFile(const std::filesystem::path& file);

// Tints the reorder grip of a cell white, when the cell shows one.
void tintReorderGrip(UITableViewCell& cell);
