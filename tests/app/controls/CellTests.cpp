/*
 * Tests the picker cells and the MIDI cell, from their colours and borders to their rendered
 * pictures. archivedCell builds a cell from an archive with its label handed in, and the tests
 * then change selection or content and look at the label, the background and the accessory. The
 * last test renders the cells on a stage and compares them with reference images.
 */
#include "app/controls/MIDICell.hpp"
#include "app/controls/PickerCell.hpp"

#include "ControlsTestSupport.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/ScreenTexts.hpp"

#include <gtest/gtest.h>

namespace {

// The label goes to the cell while the cell is made, but is placed and added to the content view
// only afterwards. Its frame leaves 4 points on each side, so the default 120 by 40 cell has a 112
// by 32 label.
template <class Cell>
std::shared_ptr<Cell> archivedCell(const std::shared_ptr<UILabel>& label, CGRect frame = CGRect(0, 0, 120, 40)) {
    const NSCoder coder{{"frame", frame}};
    auto cell = UIView::fromArchive<Cell>(coder, label);
    label->setFrame(CGRect(4, 4, frame.size.width - 8, frame.size.height - 8));
    cell->contentView()->addSubview(label);
    return cell;
}

} // namespace

TEST(PickerCell, TheLabelIsWhiteOnlyWhileSelectedAndTheBackgroundIsLit) {
    struct Case {
        const char* name;
        bool preset;
        UIColor textColor, borderColor;
        CGFloat borderWidth;
    };
    const UIColor light(221 / 255.0, 221 / 255.0, 221 / 255.0);
    const Case cases[] = {
        {"sound cell", false, light, light, 2},
        {"preset cell", true, UIColor(204 / 255.0, 204 / 255.0, 204 / 255.0),
         UIColor(137 / 255.0, 146 / 255.0, 155 / 255.0), 1},
    };
    for (const Case& c : cases) {
        auto label = UIView::create<UILabel>(CGRect());
        std::shared_ptr<PickerCell> cell;
        if (c.preset)
            cell = archivedCell<PresetPickerCell>(label);
        else
            cell = archivedCell<PCMPickerCell>(label);
        const auto& background = cell->selectedBackgroundView();
        // Both checks stop the test, because the lines after them read through the background and
        // its colour.
        ASSERT_TRUE(background) << c.name;
        ASSERT_TRUE(background->backgroundColor()) << c.name;
        const UIColor::RGBA blue = background->backgroundColor()->clamped();
        EXPECT_GT(blue.blue, blue.red) << c.name << ": a blue";
        EXPECT_GE(testkit::contrastRatio(blue, UIColor(1, 1, 1).clamped()), testkit::kReadableContrast)
            << c.name << ": the white name reads on it";
        EXPECT_EQ(background->layer().borderWidth(), c.borderWidth) << c.name;
        EXPECT_EQ(background->layer().borderColor(), c.borderColor) << c.name;
        EXPECT_EQ(background->layer().cornerRadius(), 4) << c.name;
        EXPECT_EQ(cell->contentView()->layer().cornerRadius(), 4) << c.name;
        EXPECT_FALSE(cell->layer().masksToBounds()) << c.name;
        EXPECT_FALSE(background->superview()) << c.name << ": hidden while not selected";

        cell->setSelected(true);
        EXPECT_EQ(label->textColor(), UIColor(1, 1, 1)) << c.name;
        EXPECT_EQ(background->superview().get(), cell.get()) << c.name;
        // Subviews are drawn from the front of the list on, so the first one lies under the
        // content view.
        EXPECT_EQ(cell->subviews().front(), background) << c.name << ": behind the content";
        cell->setSelected(false);
        EXPECT_EQ(label->textColor(), c.textColor) << c.name;
        EXPECT_FALSE(background->superview()) << c.name;
    }
    // Made without an archive and so without a label; selecting it must still change the state.
    auto unconnected = UIView::create<PCMPickerCell>(CGRect(0, 0, 50, 20));
    unconnected->setSelected(true);
    EXPECT_TRUE(unconnected->isSelected()) << "a cell without a label only skips the colour";
}

TEST(PresetPickerCell, OnAPhoneTheLabelIsTwelvePointsAndOnAPadTheArchivesSize) {
    struct Case {
        UIUserInterfaceIdiom idiom;
        CGFloat size;
    };
    for (const Case& c : {Case{UIUserInterfaceIdiom::phone, 12}, Case{UIUserInterfaceIdiom::pad, 20}}) {
        // The idiom and the label's 20 point font are both set before the cell is made, because
        // the size is settled while it is being made: 12 replaces 20 on a phone, and on a pad 20
        // stays.
        UIDeviceIdiomScope idiom(c.idiom);
        auto label = UIView::create<UILabel>(CGRect());
        label->setFont(UIFont::systemFont(20));
        auto cell = archivedCell<PresetPickerCell>(label);
        EXPECT_EQ(label->font().pointSize(), c.size) << static_cast<int>(c.idiom);
    }
}

TEST(MIDICell, ShowsTheInputsNameWithACheckMarkWhileOpenAndNoSelectionColour) {
    auto label = UIView::create<UILabel>(CGRect());
    auto cell = UIView::fromArchive<MIDICell>(NSCoder{{"frame", CGRect(0, 0, 300, 44)}}, label);
    ASSERT_TRUE(cell);
    cell->contentView()->addSubview(label);
    EXPECT_EQ(label->textColor(), UIColor(187 / 255.0, 187 / 255.0, 187 / 255.0));
    cell->configure(std::make_shared<MIDIInput>(MIDIInput{"Keystation", true}));
    EXPECT_EQ(label->text(), "Keystation");
    EXPECT_EQ(cell->accessoryType(), UITableViewCell::AccessoryType::checkmark);
    // The same cell is filled again, as a list does when it reuses one, so the check mark of the
    // open input must go.
    cell->configure(std::make_shared<MIDIInput>(MIDIInput{"Pads", false}));
    EXPECT_EQ(label->text(), "Pads");
    EXPECT_EQ(cell->accessoryType(), UITableViewCell::AccessoryType::none);
    EXPECT_EQ(cell->currentInput()->name, "Pads");
    cell->setSelected(true, true);
    // Clear in both places: a selected cell has neither a colour of its own nor one in its
    // selection background.
    EXPECT_EQ(cell->backgroundColor(), UIColor(0, 0, 0, 0));
    EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), UIColor(0, 0, 0, 0));
}

TEST(PickerCell, SnapshotsShowSelectedAndPlainCells) {
    struct Case {
        bool preset, selected;
        const char* name;
    };
    const Case cases[] = {
        {false, false, "pcm_cell"},
        {false, true, "pcm_cell_selected"},
        {true, false, "preset_cell"},
        {true, true, "preset_cell_selected"},
    };
    for (const Case& c : cases) {
        auto label = UIView::create<UILabel>(CGRect());
        label->setText("Warm Pad");
        label->setTextAlignment(NSTextAlignment::center);
        std::shared_ptr<PickerCell> cell;
        if (c.preset)
            cell = archivedCell<PresetPickerCell>(label, CGRect(10, 10, 120, 40));
        else
            cell = archivedCell<PCMPickerCell>(label, CGRect(10, 10, 120, 40));
        cell->setSelected(c.selected);
        // The 120 by 40 cell at (10, 10) leaves 10 points free on all sides of the stage, so
        // anything drawn just past its edge is in the picture too.
        ui_test::Stage stage(cell, CGRect(0, 0, 140, 60));
        EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), c.name), "") << c.name;
    }
    auto label = UIView::create<UILabel>(CGRect());
    auto cell = UIView::fromArchive<MIDICell>(NSCoder{{"frame", CGRect(0, 0, 300, 44)}}, label);
    cell->contentView()->addSubview(label);
    label->setFrame(CGRect(16, 0, 200, 44));
    cell->configure(std::make_shared<MIDIInput>(MIDIInput{"Keystation", true}));
    // Selected on purpose, so that the picture would show a selection colour if there were one.
    cell->setSelected(true, false);
    ui_test::Stage stage(cell, CGRect(0, 0, 300, 44));
    EXPECT_EQ(controls_test::compareControlSnapshot(stage.window->snapshot(), "midi_cell_open"), "");
}
