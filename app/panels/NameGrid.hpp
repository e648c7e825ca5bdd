#pragma once

#include "platform/uikit/UIScrollView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PickerCell;

// A scrolling grid of name cells, row after row at one cell size with 10 points between the
// lines: a tap on a cell reports its index, and one cell at a time can be marked selected.
// The cells are `PCMPickerCell`s or `PresetPickerCell`s. Main thread.
class NameGrid : public UIScrollView {
public:
    enum class CellKind { sound, preset };

    CellKind cellKind = CellKind::sound;
    std::function<void(std::size_t)> onSelect;

    // Makes one cell per name at `cellSize`, none selected.
    void reload(const std::vector<std::string>& names, CGSize cellSize);
    const std::vector<std::shared_ptr<PickerCell>>& cells() const noexcept { return cells_; }
    std::optional<std::size_t> selectedIndex() const noexcept { return selected_; }
    // Marks one cell selected (none for an index outside the cells); with `scroll`, scrolls it to the middle.
    void selectItem(std::optional<std::size_t> index, bool scroll, bool animated);

private:
    std::vector<std::shared_ptr<PickerCell>> cells_;
    std::optional<std::size_t> selected_;
};
