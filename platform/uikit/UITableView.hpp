#pragma once

#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITableViewCell.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UITableView;

// A row of a section. Plain value.
struct IndexPath {
    int section = 0;
    int row = 0;

    static constexpr IndexPath forRow(int row, int section = 0) { return {section, row}; }
    bool operator==(const IndexPath&) const = default;
};

// Where a table gets its rows: their number and the cell of each.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual int numberOfRowsInSection(UITableView& tableView, int section) = 0;
    // A cell filled for the row, usually dequeued from the table.
    virtual std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& tableView, const IndexPath& indexPath) = 0;

    // Editing: which rows show the delete control in editing mode (all by default),
    // which of those also show the reorder grip (none by default), and what a confirmed
    // delete or a dropped row does.
    virtual bool canEditRowAt(UITableView&, const IndexPath&) { return true; }
    virtual void commitEditingStyle(UITableView&, UITableViewCell::EditingStyle, const IndexPath&) {}
    virtual bool canMoveRowAt(UITableView&, const IndexPath&) { return false; }
    virtual void moveRowAt(UITableView&, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
};

// What a table asks and tells its optional delegate; every answer defaults to the table's own.
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // The row's height; the default is the table's `rowHeight`.
    virtual CGFloat heightForRowAt(UITableView& tableView, const IndexPath& indexPath);
    virtual void didSelectRowAt(UITableView&, const IndexPath&) {}
    virtual void didDeselectRowAt(UITableView&, const IndexPath&) {}
};

// A scrolling list of rows in one section. It asks its data source for the number of
// rows and for a cell per visible row, its delegate for each row's height; cells that
// scroll out of sight wait under their reuse identifier to be handed out again. A tap
// on a row (a touch that ends on the row it began on, not taken over by a drag)
// selects it and tells the delegate; selecting in code tells no one. Data source and
// delegate are held weakly. Main thread.
class UITableView : public UIScrollView {
public:
    // With the platform's raw values.
    enum class Style : int { plain = 0, grouped = 1 };
    enum class ScrollPosition : int { none = 0, top = 1, middle = 2, bottom = 3 };
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;

    static constexpr CGFloat kDefaultRowHeight = 44;

    explicit UITableView(Style style = Style::plain) : style_(style) {}

    Style style() const noexcept { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    CGFloat rowHeight() const noexcept { return rowHeight_; }
    // Refused (logged, unchanged) when negative or not finite.
    void setRowHeight(CGFloat height);
    bool allowsSelection() const noexcept { return allowsSelection_; }
    void setAllowsSelection(bool allows);
    // The colour of the lines between rows; none: the default.
    const std::optional<UIColor>& separatorColor() const noexcept { return separatorColor_; }
    void setSeparatorColor(std::optional<UIColor> color) { separatorColor_ = std::move(color); }

    // Cells for an identifier: made by the factory when none waits to be reused.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [](const std::string& identifier) {
            return UITableViewCell::create<T>(UITableViewCell::CellStyle::defaultStyle, identifier);
        });
    }
    // A waiting cell (after its `prepareForReuse`) or a new one from the registered
    // factory; null when neither exists.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // As above, but a missing registration is logged.
    std::shared_ptr<UITableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);

    // Asks the data source and delegate again; visible cells go back to wait for reuse
    // and the rows are shown anew at the next layout. A selection past the new end is dropped.
    void reloadData();
    int numberOfSections() const noexcept { return 1; }
    int numberOfRows(int section = 0);

    // The visible cell of a row, or null.
    std::shared_ptr<UITableViewCell> cellForRow(const IndexPath& indexPath) const;
    // The visible cells from top to bottom.
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::optional<IndexPath> indexPathFor(const UITableViewCell& cell) const;
    // The row under a point in the table's (content) coordinates.
    std::optional<IndexPath> indexPathForRow(CGPoint point);
    // The row's rectangle in content coordinates; the null rectangle for a row that does not exist.
    CGRect rectForRow(const IndexPath& indexPath);
    void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated);

    std::optional<IndexPath> indexPathForSelectedRow() const;
    // Selects (or, with none, clears) without telling the delegate; scrolls as asked.
    void selectRow(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);

    // Editing mode: editable rows show a delete control at the leading edge (a tap shows
    // the row's "Delete" button, whose tap commits the delete style) and movable rows a
    // reorder grip at the trailing edge (a drag moves the row where it is dropped and
    // tells the data source; the table shows the new order without asking again).
    bool isEditing() const noexcept { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // What the cells' editing controls call.
    void commitDeleteFromCell(const UITableViewCell& cell);
    void beginReorder(const UITableViewCell& cell);
    void endReorder(const UITableViewCell& cell, CGPoint locationInTable);
    bool isReordering() const noexcept { return reordering_.has_value(); }

    void layoutSubviews() override;
    void draw(const CGRect& rect) override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

private:
    std::optional<UIColor> separatorColor_;
    void loadRows();
    bool validRow(const IndexPath& indexPath) const noexcept;
    void enqueue(int row);
    void setHighlightedRow(std::optional<int> row);
    void userSelect(int row);
    void applyEditingControls(UITableViewCell& cell, int row);
    void moveVisibleRow(int from, int to);

    Style style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    CGFloat rowHeight_ = kDefaultRowHeight;
    bool allowsSelection_ = true;
    bool loaded_ = false;
    // Row tops in content coordinates, and the end of the last row.
    std::vector<CGFloat> rowTops_;
    std::map<int, std::shared_ptr<UITableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> waiting_;
    std::map<std::string, CellFactory> factories_;
    std::optional<int> selected_;
    std::optional<int> highlighted_;
    std::optional<int> touchedRow_;
    bool editing_ = false;
    std::optional<int> reordering_;
    std::shared_ptr<UIGestureRecognizerDelegate> panGate_;
};
