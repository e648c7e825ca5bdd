#pragma once

#include "platform/uikit/UICollectionViewCell.hpp"
#include "platform/uikit/UIEdgeInsets.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITableView.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UICollectionView;

// Places the items of a collection in rows, left to right, wrapping to a new row when
// the next item does not fit the width; rows are `minimumLineSpacing` apart.
class UICollectionViewFlowLayout {
public:
    CGSize itemSize{50, 50};
    CGFloat minimumLineSpacing = 10;
    CGFloat minimumInteritemSpacing = 10;
    UIEdgeInsets sectionInset;
};

// Where a collection gets its items.
class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int numberOfItemsInSection(UICollectionView& collectionView, int section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& collectionView,
                                                                const IndexPath& indexPath) = 0;
};

// What a collection tells its optional delegate, and what a flow layout asks it; every
// answer defaults to the layout's own.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual void didSelectItemAt(UICollectionView&, const IndexPath&) {}
    virtual CGSize sizeForItemAt(UICollectionView& collectionView, UICollectionViewFlowLayout& layout,
                                 const IndexPath& indexPath);
    virtual CGFloat minimumLineSpacingForSectionAt(UICollectionView& collectionView,
                                                   UICollectionViewFlowLayout& layout, int section);
};

// A scrolling grid of items in one section, placed by its flow layout; cells are made
// for the visible items and wait under their reuse identifier to be handed out again.
// A tap on an item selects it and tells the delegate; selecting in code tells no one.
// Data source and delegate are held weakly. Main thread. Item `n` is `IndexPath::row`.
class UICollectionView : public UIScrollView {
public:
    enum class ScrollPosition : int { none = 0, top = 1, centeredVertically = 2, bottom = 4 };
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>()>;

    UICollectionViewFlowLayout& collectionViewLayout() noexcept { return layout_; }

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // A waiting cell or a new one from the factory; null (logged) when neither exists.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                              const IndexPath& indexPath);

    // Asks the data source and delegate again at the next layout; a selection past the new end is dropped.
    void reloadData();
    int numberOfItems(int section = 0);
    CGRect frameForItem(const IndexPath& indexPath);
    std::shared_ptr<UICollectionViewCell> cellForItem(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;
    std::optional<IndexPath> indexPathForItem(CGPoint point);

    std::vector<IndexPath> indexPathsForSelectedItems() const;
    // Refused (logged) for an item that does not exist.
    void selectItem(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
    void scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

private:
    void loadItems();
    void enqueue(int item);

    UICollectionViewFlowLayout layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> delegate_;
    bool loaded_ = false;
    std::vector<CGRect> frames_;
    std::map<int, std::shared_ptr<UICollectionViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> waiting_;
    std::map<std::string, CellFactory> factories_;
    std::map<const UICollectionViewCell*, std::string> identifiers_;
    std::optional<int> selected_;
    std::optional<int> touched_;
};
