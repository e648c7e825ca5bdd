/*
 * Drives the document picker and the share sheet, which are both file choosers, through taps and
 * keys against real files in a temporary folder. A test builds the folder first, then a presenter
 * with a headless window, then the chooser, whose directory is set before it is shown.
 * Presentation and dismissal finish on the main run loop, so the helpers pump it until the state
 * changes or ten seconds pass. Outcomes are read from the delegate's list or the completion
 * handler, and from what is on disk.
 */
#include "platform/uikit/UIActivityViewController.hpp"
#include "platform/uikit/UIDocumentPickerViewController.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UITextEditing.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder with a sub-folder, two text files and a file the picker does not list.
struct Folder {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders. The name comes from the running test, so a Folder can be built only inside one.
    fs::path root = fs::temp_directory_path() / ("chooser-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        // Clears whatever an interrupted run with the same name left behind.
        fs::remove_all(root);
        fs::create_directories(root / "inner");
        // Each stream is a temporary that closes at the end of its statement, so the contents are
        // on disk before a chooser reads them.
        std::ofstream(root / "a.pixtorn.bank.json") << "{}";
        std::ofstream(root / "b.txt") << "text";
        std::ofstream(root / "c.wav") << "RIFF";
        std::ofstream(root / "inner" / "d.json") << "[]";
    }
    ~Folder() { fs::remove_all(root); }
};

class Picked : public UIDocumentPickerDelegate {
public:
    // Picks and cancellations share one list, so a single comparison shows what was reported, how
    // often and in what order.
    std::vector<std::string> calls;
    void documentPickerDidPickDocumentAt(UIDocumentPickerViewController&, const fs::path& url) override {
        calls.push_back(url.filename().string());
    }
    void documentPickerWasCancelled(UIDocumentPickerViewController&) override { calls.push_back("cancelled"); }
};

struct Presenter {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    std::shared_ptr<UIViewController> host = UIViewController::create();
    // Needs window, so it has to be declared after it.
    UITestInjector input{window};
    Presenter() { window->addSubview(host->view()); }

    void show(const std::shared_ptr<UIFileChooserController>& chooser) {
        bool shown = false;
        host->present(chooser, false, [&] { shown = true; });
        // A failed assertion here returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return shown; }, 10.0));
        chooser->fileTable()->layoutIfNeeded();
    }
    void tapRow(const std::shared_ptr<UIFileChooserController>& chooser, std::size_t index) {
        auto table = chooser->fileTable();
        // The rows have to be laid out before their rectangles are asked for, since entering a
        // folder replaces them.
        table->layoutIfNeeded();
        // Converting to nullptr gives window coordinates, which the injector expects.
        const CGRect r = table->convert(table->rectForRow(IndexPath::forRow(static_cast<int>(index))), nullptr);
        input.tap({r.midX(), r.midY()});
    }
    void tap(const std::shared_ptr<UIView>& view) {
        const CGRect r = view->frameInWindow();
        input.tap({r.midX(), r.midY()});
    }
    // False means the chooser was still presented after ten seconds, so callers assert the result
    // before checking outcomes.
    bool closed() {
        return RunLoop::main().runUntil([&] { return host->presentedViewController() == nullptr; }, 10.0);
    }
};

// The text type is what keeps c.wav out of the list while the JSON files stay in.
std::shared_ptr<UIDocumentPickerViewController> textPicker(const Folder& folder, const std::shared_ptr<Picked>& picked) {
    auto picker = std::make_shared<UIDocumentPickerViewController>(std::vector<std::string>{kUTTypeText},
                                                                   UIDocumentPickerViewController::Mode::importMode);
    picker->setDelegate(picked);
    picker->setDirectoryURL(folder.root);
    return picker;
}

std::vector<std::string> names(const UIFileChooserController& chooser) {
    std::vector<std::string> out;
    for (const auto& e : chooser.entries()) out.push_back(e.name);
    return out;
}

} // namespace

TEST(UIDocumentPicker, ListsFoldersAndTextFilesAndReportsTheFileChosenByTouches) {
    Folder folder;
    Presenter p;
    auto picked = std::make_shared<Picked>();
    auto picker = textPicker(folder, picked);
    p.show(picker);
    EXPECT_EQ(names(*picker), (std::vector<std::string>{"..", "inner", "a.pixtorn.bank.json", "b.txt"}));
    // A tap on a folder opens it at once, while a tap on a file merely selects it until the
    // confirm button is used. Row 0 is the parent entry, so real entries start at 1.
    p.tapRow(picker, 1);  // into "inner"
    EXPECT_EQ(names(*picker), (std::vector<std::string>{"..", "d.json"}));
    p.tap(picker->confirmButton());  // nothing selected: stays open
    EXPECT_TRUE(picked->calls.empty());
    p.tapRow(picker, 1);
    p.tap(picker->confirmButton());
    ASSERT_TRUE(p.closed());
    EXPECT_EQ(picked->calls, (std::vector<std::string>{"d.json"}));
}

TEST(UIDocumentPicker, AClosedPickerNoLongerTakesTheWindowsKeys) {
    Folder folder;
    Presenter p;
    auto picked = std::make_shared<Picked>();
    {
        auto picker = textPicker(folder, picked);
        p.show(picker);
        EXPECT_EQ(p.window->firstResponder(), picker.get());
        p.tapRow(picker, 3);
        p.tap(picker->confirmButton());
        ASSERT_TRUE(p.closed());
        EXPECT_EQ(p.window->firstResponder(), nullptr);
    }
    EXPECT_EQ(picked->calls, (std::vector<std::string>{"b.txt"}));
    // With the picker freed, the window's own views come and go as before.
    auto view = UIView::create(CGRect(0, 0, 10, 10));
    p.host->view()->addSubview(view);
    view->removeFromSuperview();
    EXPECT_EQ(p.window->firstResponder(), nullptr);
}

TEST(UIDocumentPicker, EscapeCancelsOnce) {
    Folder folder;
    Presenter p;
    auto picked = std::make_shared<Picked>();
    auto picker = textPicker(folder, picked);
    p.show(picker);
    p.input.key(platform::keys::kEscape, "");
    ASSERT_TRUE(p.closed());
    // The picker is closed but still held by the test, so a second report would reach the delegate
    // if the window still sent it keys.
    p.input.key(platform::keys::kEscape, "");
    EXPECT_EQ(picked->calls, (std::vector<std::string>{"cancelled"}));
}

TEST(UIActivityViewController, SavesACopyUnderTheTypedNameAndCompletesOnceOnCancelToo) {
    Folder folder;
    const fs::path shared = folder.root / "inner" / "d.json";
    struct Case {
        const char* name;
        std::string typed;
        bool cancel;
        bool completed;
        const char* savedAs;
    } cases[] = {
        {"saved under the typed name", "copy.json", false, true, "copy.json"},
        {"cancelled", "", true, false, nullptr},
    };
    // Both cases use the same folder but a new presenter and sheet, so completions from one cannot
    // be counted in the other.
    for (const Case& c : cases) {
        Presenter p;
        auto sheet = std::make_shared<UIActivityViewController>(std::vector<fs::path>{shared});
        std::vector<bool> completions;
        sheet->setCompletionWithItemsHandler([&](bool done) { completions.push_back(done); });
        sheet->setDirectoryURL(folder.root);
        p.show(sheet);
        EXPECT_EQ(sheet->nameField()->text(), "d.json") << c.name;
        if (c.cancel) {
            p.tap(sheet->cancelButton());
        } else {
            // The field starts with the shared file's name. It is cleared so that the typed text
            // replaces the name, and the typing arrives without a tap on the field first.
            sheet->nameField()->setText("");
            p.input.type(c.typed);
            p.input.key(platform::keys::kReturn, "\r");
        }
        ASSERT_TRUE(p.closed()) << c.name;
        EXPECT_EQ(completions, std::vector<bool>{c.completed}) << c.name;
        if (c.savedAs) {
            // "[]" is the content of d.json. A missing copy reads as an empty string and fails the
            // comparison.
            EXPECT_EQ(platform::readWholeFile(folder.root / c.savedAs).value_or(""), "[]") << c.name;
        }
    }
}

TEST(UIActivityViewController, ANameThatLeavesTheFolderSavesNothingAndKeepsTheSheetOpen) {
    Folder folder;
    Presenter p;
    auto sheet = std::make_shared<UIActivityViewController>(std::vector<fs::path>{folder.root / "b.txt"});
    int completions = 0;
    sheet->setCompletionWithItemsHandler([&](bool) { ++completions; });
    sheet->setDirectoryURL(folder.root / "inner");
    p.show(sheet);
    // The sheet saves into "inner", so the first name would land in the parent folder, where the
    // file is looked for afterwards. Each refusal logs once and leaves the sheet open without
    // completing.
    for (const char* bad : {"../escaped.txt", "..", "a/b"}) {
        platform::CapturedLog log;
        sheet->nameField()->setText(bad);
        sheet->confirm();
        EXPECT_EQ(log.entries().size(), 1u) << bad;
        EXPECT_NE(p.host->presentedViewController(), nullptr) << bad;
    }
    EXPECT_FALSE(fs::exists(folder.root / "escaped.txt"));
    EXPECT_EQ(completions, 0);
    // The refusals have not used up the completion: cancelling still delivers it, once.
    sheet->cancel();
    EXPECT_EQ(completions, 1);
}
