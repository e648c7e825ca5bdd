/*
 * Drives the presets screen through a real X server: xdotool sends clicks and keys, and the tests
 * then check the screen, the conductor and the stored banks. Input arrives asynchronously while
 * the screen's delays run on the virtual clock, so each action is followed by a wait that pumps
 * the host and moves that clock. Before a click, the tests wait until the window has finished
 * drawing, since the target's position is taken from the current layout. The two tests rename a
 * preset by typing and import files through the picker.
 */
#include "PresetsFixture.hpp"

#include "app/PopUpControllers/PresetEditPopOver.hpp"
#include "app/panels/PresetCell.hpp"

#include "platform/uikit/UIDocumentPickerViewController.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/X11TestSupport.hpp"
#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// The presets screen in a real window on the X server, clicked and typed into with xdotool as
// a new user would, on the virtual clock the screen's delays run on.
class PresetsX11 : public PresetsScreen {
protected:
    // The value of a "pixtorn" parameter as the tree gives it.
    float treeValue(const std::string& identifier) const {
        // The lookup goes through the parameter tree by identifier, not through the conductor's
        // own parameter objects. An unknown identifier fails the expectation and yields -1, so the
        // caller gets a mismatch and not a null dereference.
        const auto parameter = (*conductor->parameterTree)[identifier];
        EXPECT_NE(parameter, nullptr) << identifier;
        return parameter ? parameter->value() : -1;
    }
    // Each poll handles the waiting X events first, then moves virtual time on by 0.02 s and lays
    // out, then tests the condition. Without the pump no click would arrive; without the clock
    // step the delayed work would never come due.
    bool pumpUntil(const std::function<bool()>& condition) {
        return testkit::waitUntil([&] {
            window->host()->pump();
            settle(0.02);
            return condition();
        });
    }
    // Pumps until the window has drawn everything it was asked to.
    bool drawn() {
        return pumpUntil([&] { return !window->isUpdateScheduled(); });
    }
    bool click(const UIView& view, CGPoint local) const {
        // Converting to a null view gives window coordinates, which is what the --window option of
        // mousemove expects. The casts drop the fraction: 104.5 becomes 104.
        const CGPoint at = view.convert(local, nullptr);
        return uikit_test::xdotool("mousemove --window " + windowId() + " " + std::to_string(int(at.x)) + " " +
                                   std::to_string(int(at.y)) + " click 1");
    }
    bool click(const UIView& view) const { return click(view, CGPoint(view.bounds().midX(), view.bounds().midY())); }
    bool keys(const std::string& arguments) const {
        // Focus and typing go into one xdotool run, and --sync holds the keys back until the
        // window has the focus.
        return uikit_test::xdotool("windowfocus --sync " + windowId() + " " + arguments);
    }
    // Clicks Import, picks `file` in the picker by its row and clicks Open, as a person does.
    void importByTheButton(const std::string& file) {
        ASSERT_TRUE(click(*screen->importButton.lock()));
        std::shared_ptr<UIDocumentPickerViewController> picker;
        ASSERT_TRUE(pumpUntil([&] {
            // The cast yields null while nothing, or another kind of controller, is presented, so
            // the wait ends only with the picker up.
            picker = std::dynamic_pointer_cast<UIDocumentPickerViewController>(screen->presentedViewController());
            return picker != nullptr;
        }));
        ASSERT_TRUE(drawn());
        const auto& entries = picker->entries();
        // The entry's index in the picker's list serves as its table row, which lets the click
        // land on the file by name whatever the listing order.
        const auto at = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == file; });
        ASSERT_NE(at, entries.end()) << file << " is not listed";
        const auto table = picker->fileTable();
        const CGRect row = table->rectForRow(IndexPath::forRow(static_cast<int>(at - entries.begin())));
        ASSERT_TRUE(click(*table, CGPoint(row.midX(), row.midY())));
        // The selection must have arrived before Open is clicked; otherwise the click could
        // confirm no file.
        ASSERT_TRUE(pumpUntil([&] { return picker->selectedFile() && picker->selectedFile()->filename() == file; }));
        ASSERT_TRUE(click(*picker->confirmButton()));
        ASSERT_TRUE(pumpUntil([&] { return screen->presentedViewController() == nullptr; }));
        // Drops the test's own reference, so that this helper does not keep the closed picker
        // alive.
        picker.reset();
        // The tables reselect their rows on the main queue after the import: let that run and draw.
        ASSERT_TRUE(drawn());
        settle(0.3);
        ASSERT_TRUE(drawn());
    }
    std::string windowId() const { return std::to_string(uikit_test::x11Host(*window).windowId()); }
    std::shared_ptr<PresetCell> cellAt(int row) {
        auto table = screen->presetsTableView.lock();
        return table ? std::dynamic_pointer_cast<PresetCell>(table->cellForRow(IndexPath::forRow(row))) : nullptr;
    }
    static std::string matches(const std::shared_ptr<const UIImage>& image, const std::string& name) {
        const auto folder =
            std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "PresetsController";
        return testkit::compareSnapshot(image, folder, name, 0.01);
    }
};

} // namespace

TEST_F(PresetsX11, ANewUserLoadsAPresetByClickingItsRowAndRenamesItByTyping) {
    // Comes first, so that a machine without an X server skips before a session or window is
    // attempted.
    VELORA_REQUIRE_X11_OR_SKIP();
    testkit::pinTestFonts();
    uikit_test::X11Session session;
    UIDeviceIdiomScope idiom(UIUserInterfaceIdiom::pad);
    showIn(UIWindow::x11(CGRect(0, 0, 1024, 440)));
    // The window must be viewable before it can be clicked or read back.
    ASSERT_TRUE(pumpUntil([&] { return uikit_test::x11Host(*window).isViewable(); }));
    load("B1");
    showNamed("All");
    ASSERT_TRUE(drawn());
    // What the server shows is the screen's headless reference.
    EXPECT_EQ(matches(uikit_test::readBack(*window), "all-pad"), "");

    // All lists A0 A1 A2 B0 B1 C0: the second row is A1, whose cutoff is 0.2.
    ASSERT_EQ(rows(screen->presetsTableView)[1], "0 ▸ 1: A1");
    ASSERT_TRUE(click(*cellAt(1), CGPoint(30, cellAt(1)->bounds().midY())));
    ASSERT_TRUE(pumpUntil([&] { return current() == "A1"; })) << current();
    // The name and the tree's value are awaited separately, so the test does not depend on which
    // of the two changes first.
    ASSERT_TRUE(pumpUntil([&] { return std::abs(treeValue("pixtorncutoff") - 0.2f) < 1e-6f; }))
        << treeValue("pixtorncutoff");
    ASSERT_TRUE(pumpUntil([&] { return selectedRow(screen->presetsTableView) == 1; }));

    // The selected row's strip: its rename button opens the edit pop-over.
    ASSERT_TRUE(drawn());
    // The cell is fetched again after the selection has been drawn, because the reload may have
    // given the row another cell.
    const auto rename = cellAt(1)->renameButton.lock();
    ASSERT_TRUE(rename && !rename->isHidden());
    ASSERT_TRUE(click(*rename));
    std::shared_ptr<PresetEditPopOver> edit;
    ASSERT_TRUE(pumpUntil([&] {
        edit = std::dynamic_pointer_cast<PresetEditPopOver>(screen->presentedViewController());
        return edit != nullptr;
    }));
    ASSERT_TRUE(drawn());
    const auto field = edit->nameTextField.lock();
    ASSERT_EQ(field->text(), "A1");
    ASSERT_TRUE(click(*field));
    ASSERT_TRUE(pumpUntil([&] { return field->isEditing(); }));
    // End puts the caret behind "A1" wherever the click left it, so two BackSpaces empty the field
    // before the new name is typed.
    ASSERT_TRUE(keys("key --delay 20 End BackSpace BackSpace type --delay 20 'Warm Pad'"));
    ASSERT_TRUE(pumpUntil([&] { return field->text() == "Warm Pad"; })) << field->text();
    ASSERT_TRUE(click(*edit->saveButton.lock()));
    ASSERT_TRUE(pumpUntil([&] { return screen->presentedViewController() == nullptr; }));

    // The renamed preset keeps its place between A0 and A2, and it stays the loaded one.
    EXPECT_EQ(namesIn("Bank A"), (std::vector<std::string>{"A0", "Warm Pad", "A2"}));
    EXPECT_EQ(current(), "Warm Pad");
    EXPECT_EQ(rows(screen->presetsTableView)[1], "0 ▸ 1: Warm Pad");
    ASSERT_TRUE(drawn());
    EXPECT_EQ(matches(uikit_test::readBack(*window), "x11-renamed-pad"), "");
}

TEST_F(PresetsX11, ImportingABankAndAPresetByTheButtonAndItsPickerStoresBoth) {
    VELORA_REQUIRE_X11_OR_SKIP();
    testkit::pinTestFonts();
    uikit_test::X11Session session;
    UIDeviceIdiomScope idiom(UIUserInterfaceIdiom::pad);
    // The bank collides with the fixture on purpose: its number 0 is Bank A's, and its presets
    // carry the uids "a0" and "b0" that are already taken.
    const PresetBank shared(std::nullopt, "Shared", {preset("A0"), preset("B0")}, 0, true);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the picker looks for it. The folder is the one showIn gives the screen as its
    // documentDirectory.
    std::ofstream(home->root() / "Shared.pixtorn.bank.json") << shared.jsonText();
    auto warm = preset("C0");
    // Renamed only after it is built: preset() derives the cutoff from the name's position, and C0
    // at index 5 gives 0.1 + 0.5 = 0.6. A preset built as "Warm" would not be found in that order
    // and would get 0.7.
    warm.name = "Warm";
    std::ofstream(home->root() / "Warm.pixtorn.preset.json") << warm.jsonText();
    showIn(UIWindow::x11(CGRect(0, 0, 1024, 440)));
    ASSERT_TRUE(pumpUntil([&] { return uikit_test::x11Host(*window).isViewable(); }));
    load("B1");
    showNamed("Bank A");
    ASSERT_TRUE(drawn());

    importByTheButton("Shared.pixtorn.bank.json");
    EXPECT_EQ(screen->visibleCollectionName, "Shared");
    const auto onDisk = bankOnDisk("Shared");
    // The bank keeps the uuid from its file, while its presets are given new uids.
    EXPECT_EQ(onDisk.uuid, shared.uuid);
    EXPECT_EQ(namesIn("Shared"), (std::vector<std::string>{"A0", "B0"}));
    EXPECT_NE(onDisk.presets[0].uid, "a0") << "imported presets get their own uids";
    const auto banks = rows(screen->banksTableView);
    ASSERT_EQ(banks.size(), 7u);
    EXPECT_TRUE(banks.back().ends_with(": Shared")) << banks.back();
    // The imported bank is listed last and is selected: row 6 of seven, counted from zero.
    EXPECT_EQ(selectedRow(screen->banksTableView), 6);

    // With the imported bank shown, a preset goes into it and loads.
    importByTheButton("Warm.pixtorn.preset.json");
    // The preset goes to the end of the bank that was visible, so the first import must have left
    // Shared shown.
    EXPECT_EQ(namesIn("Shared"), (std::vector<std::string>{"A0", "B0", "Warm"}));
    ASSERT_TRUE(pumpUntil([&] { return current() == "Warm"; })) << current();
    EXPECT_NEAR(cutoff(), 0.6, 1e-6);
    EXPECT_EQ(namesIn("Bank A"), (std::vector<std::string>{"A0", "A1", "A2"})) << "the other banks stay";
    EXPECT_EQ(window->firstResponder(), nullptr) << "the closed picker took no keys with it";
}
