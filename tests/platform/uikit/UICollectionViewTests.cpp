/*
 * Checks a collection view's flow layout, cell creation and selection against one object that
 * serves as both data source and delegate. The view asks it for counts, sizes and cells during
 * layout, and reports taps back to it. The object counts the cells requested and records the
 * selected rows, so the test can tell what the view asked for and announced.
 */
#include "platform/uikit/UICollectionView.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Grid : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    int count = 23;
    std::vector<int> selected;
    int made = 0;

    int numberOfItemsInSection(UICollectionView&, int) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view, const IndexPath& path) override {
        ++made;
        return view.dequeueReusableCell("Item", path);
    }
    void didSelectItemAt(UICollectionView&, const IndexPath& path) override { selected.push_back(path.row); }
    CGSize sizeForItemAt(UICollectionView& view, UICollectionViewFlowLayout&, const IndexPath&) override {
        return {view.bounds().width() / 4, 42};
    }
};

} // namespace

TEST(UICollectionView, AFlowLayoutWrapsRowsAndATapSelectsAndTellsTheDelegate) {
    auto window = UIWindow::headless(CGRect(0, 0, 400, 200));
    auto grid = UIView::create<UICollectionView>(CGRect(0, 0, 400, 200));
    // Four items of 100 fill the 400 exactly; with any spacing between them the fourth would no
    // longer fit.
    grid->collectionViewLayout().minimumInteritemSpacing = 0;
    window->addSubview(grid);
    auto source = std::make_shared<Grid>();
    grid->registerCell("Item", [] { return UIView::create<UICollectionViewCell>(CGRect()); });
    grid->setDataSource(source);
    grid->setDelegate(source);
    grid->layoutIfNeeded();
    // Four items of 100 points fill a row of 400; rows are 42 high and 10 apart.
    EXPECT_EQ(grid->frameForItem(IndexPath::forRow(4)), CGRect(0, 52, 100, 42));
    // 23 items at four to a row make six rows with five gaps: 302 points.
    EXPECT_EQ(grid->contentSize().height, 6 * 42 + 5 * 10);
    // Only the visible items have cells.
    EXPECT_EQ(source->made, 16);
    // x = 150 is in the second column and y = 60 in the second row, which spans 52 to 94: item 5.
    UITestInjector(window).tap({150, 60});
    EXPECT_EQ(source->selected, (std::vector<int>{5}));
    EXPECT_TRUE(grid->cellForItem(IndexPath::forRow(5))->isSelected());
    // Centring the last row would need an offset of 181, but 302 - 200 allows 102, so it stops
    // there. Selecting from code does not call the delegate.
    grid->selectItem(IndexPath::forRow(22), false, UICollectionView::ScrollPosition::centeredVertically);
    EXPECT_EQ(grid->contentOffset().y, grid->maximumContentOffset().y);
    EXPECT_EQ(source->selected.size(), 1u);
    source->count = 3;
    grid->reloadData();
    EXPECT_EQ(grid->numberOfItems(), 3);
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());
}
