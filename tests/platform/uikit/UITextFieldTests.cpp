/*
 * Checks text editing from the UTF-16 range helpers up to a text field and a text view driven by
 * injected touches and keys. Recording delegates write down each call in order and can refuse a
 * given text, so the tests compare the final text as well as what was asked and when. Ranges count
 * UTF-16 units while the strings hold UTF-8, which is why many cases mix characters of different
 * lengths. Keys are meant for the view being edited, so a tap or becomeFirstResponder comes before
 * any typing.
 */
#include "UIKitTestSupport.hpp"

#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/NSStringUTF16.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UITextEditing.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UITextView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// "é" is two UTF-8 bytes and one UTF-16 unit; "𝄞" four bytes and a surrogate pair.
const std::string kMixed = "a\xC3\xA9\xF0\x9D\x84\x9E" "b";

// Records what a text field asks and tells; refuses what `refuse` names.
class FieldLog : public UITextFieldDelegate {
public:
    std::vector<std::string> calls;
    std::vector<NSRange> ranges;
    // While unset it equals no string, so every change is allowed.
    std::optional<std::string> refuse;
    bool resignOnReturn = true;

    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("begin"); }
    void textFieldDidEndEditing(UITextField&) override { calls.push_back("end"); }
    bool shouldChangeCharactersIn(UITextField&, NSRange range, const std::string& replacement) override {
        ranges.push_back(range);
        // Recorded before the answer is given, so a refused change appears in the list as well.
        calls.push_back("change:" + replacement);
        return replacement != refuse;
    }
    bool textFieldShouldReturn(UITextField& field) override {
        calls.push_back("return");
        // Resigning inside this call is what puts "end" right after "return" in the record.
        if (resignOnReturn) field.resignFirstResponder();
        return true;
    }
};

struct Screen {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 400, 300));
    std::shared_ptr<UITextField> field = UIView::create<UITextField>(CGRect(20, 20, 200, 30));
    std::shared_ptr<FieldLog> log = std::make_shared<FieldLog>();
    // Built from window, so it must stay declared below it.
    UITestInjector input{window};

    Screen() {
        window->addSubview(field);
        field->setDelegate(log);
    }
};

} // namespace

TEST(NSStringUTF16, RangesCountUTF16UnitsAndNeverSplitACharacter) {
    // The units are "a" at 0, the accented letter at 1, the pair at 2 and 3, and "b" at 4. A range
    // that starts or ends at 3 would cut the pair in half and gives no result.
    EXPECT_EQ(platform::utf16Length(kMixed), 5u);
    struct Case {
        const char* name;
        NSRange range;
        std::optional<std::string> expected;
    } cases[] = {
        {"insert at the start", {0, 0}, "X" + kMixed},
        {"replace the accented letter", {1, 1}, "a" "X" "\xF0\x9D\x84\x9E" "b"},
        {"replace the whole pair", {2, 2}, "a\xC3\xA9" "X" "b"},
        {"a start between the halves of the pair", {3, 1}, std::nullopt},
        {"an end between the halves of the pair", {2, 1}, std::nullopt},
        {"append at the end", {5, 0}, kMixed + "X"},
        {"past the end", {5, 1}, std::nullopt},
        {"starting past the end", {6, 0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::replacingCharacters(kMixed, c.range, "X"), c.expected) << c.name;
}

TEST(NSStringUTF16, MalformedBytesCountAsOneCharacterEach) {
    // The first bad byte opens a two-byte character that never continues, and the last can occur
    // nowhere in UTF-8. Each counts as one unit, so the length is 4. The literal is split because
    // a hex escape would otherwise swallow the "b" as another digit.
    const std::string broken = "a\xC3" "b\xFF";
    EXPECT_EQ(platform::utf16Length(broken), 4u);
    // Removes only the stray byte at unit 1 and keeps the other bad byte as it is.
    EXPECT_EQ(platform::replacingCharacters(broken, {1, 1}, ""), std::optional<std::string>("ab\xFF"));
}

TEST(UITextField, ATapBeginsEditingKeysTypeAtTheCaretAndBackspaceRemovesWholeCharacters) {
    Screen s;
    s.field->setText(kMixed);
    // The tap lands inside the field, and the first backspace below shows that the caret is then
    // at the end of the text.
    s.input.tap({50, 35});
    ASSERT_TRUE(s.field->isFirstResponder());
    EXPECT_TRUE(s.field->isEditing());
    s.input.key(platform::keys::kBackSpace, "");  // "b"
    s.input.key(platform::keys::kBackSpace, "");  // the surrogate pair at once
    EXPECT_EQ(s.field->text(), "a\xC3\xA9");
    // Steps over the accented letter as one character although it has two bytes, so the caret is
    // now at unit 1.
    s.input.key(platform::keys::kLeft, "");
    s.input.type("Z");
    EXPECT_EQ(s.field->text(), "aZ\xC3\xA9");
    EXPECT_EQ(s.field->selectedRange(), (NSRange{2, 0}));
    // The first backspace asks for the "b" at unit 4, the second for both halves of the pair at 2,
    // and the "Z" is inserted at 1 with nothing replaced.
    const std::vector<NSRange> asked{{4, 1}, {2, 2}, {1, 0}};
    EXPECT_EQ(s.log->ranges, asked);
    EXPECT_EQ(s.log->calls.front(), "begin");
}

TEST(UITextField, TheDelegateRefusesAChangeAndTheReturnKeyAsksItToEndEditing) {
    Screen s;
    s.log->refuse = "x";
    s.input.tap({50, 35});
    s.input.type("axb");
    EXPECT_EQ(s.field->text(), "ab");
    s.input.key(platform::keys::kReturn, "\r");
    EXPECT_FALSE(s.field->isFirstResponder());
    // The refused "x" is asked about but does not enter the text, and typing goes on with "b".
    const std::vector<std::string> calls{"begin", "change:a", "change:x", "change:b", "return", "end"};
    EXPECT_EQ(s.log->calls, calls);
    // Keys reach a field that does not edit no more.
    s.input.type("c");
    EXPECT_EQ(s.field->text(), "ab");
}

TEST(UITextField, AKeyboardKindFiltersWhatCanBeTyped) {
    struct Case {
        UIKeyboardType type;
        const char* typed;
        const char* expected;
    } cases[] = {
        {UIKeyboardType::defaultType, "Bass 3!", "Bass 3!"},
        {UIKeyboardType::numberPad, "12a.5", "125"},
        {UIKeyboardType::decimalPad, "12a.5", "12.5"},
        {UIKeyboardType::asciiCapable, "a\xC3\xA9z", "az"},
    };
    for (const Case& c : cases) {
        Screen s;
        s.field->setKeyboardType(c.type);
        s.field->becomeFirstResponder();
        for (const std::string& ch : {std::string(c.typed)}) {
            // Walks by whole UTF-8 characters, so the accented letter is sent as one key press
            // with both its bytes.
            for (std::size_t i = 0; i < ch.size();) {
                const std::size_t n = platform::utf8CharacterLength(ch, i);
                // The cast keeps a byte above 127 from becoming a negative key code where char is
                // signed.
                s.input.key(static_cast<unsigned char>(ch[i]), ch.substr(i, n));
                i += n;
            }
        }
        EXPECT_EQ(s.field->text(), c.expected) << c.typed;
    }
}

TEST(UITextField, EndEditingResignsTheFieldInsideAViewAndTheAccessoryComesAndGoes) {
    Screen s;
    auto container = UIView::create(CGRect(0, 0, 400, 100));
    s.window->addSubview(container);
    // A view has one superview, so this takes the field out of the window's direct children and
    // puts it inside the container.
    container->addSubview(s.field);
    auto bar = UIView::create(CGRect(0, 0, 400, 44));
    s.field->setInputAccessoryView(bar);
    s.field->becomeFirstResponder();
    ASSERT_EQ(bar->superview(), s.window);
    // The bar sits at the bottom of the window: 300 less its height of 44 is 256.
    EXPECT_EQ(bar->frame(), CGRect(0, 256, 400, 44));
    auto other = UIView::create(CGRect(0, 200, 10, 10));
    s.window->addSubview(other);
    // The field is not inside this view, so there is nothing to resign and editing goes on.
    EXPECT_FALSE(other->endEditing(true));
    EXPECT_TRUE(s.field->isEditing());
    EXPECT_TRUE(container->endEditing(true));
    EXPECT_FALSE(s.field->isEditing());
    EXPECT_EQ(bar->superview(), nullptr);
    EXPECT_EQ(s.log->calls.back(), "end");
}

TEST(UITextField, ThePlaceholderShowsOnlyWhileTheFieldIsEmpty) {
    Screen s;
    s.field->setPlaceholder("Search");
    s.field->layer().display();
    auto texts = s.field->layer().contents().itemsOfKind(CGDisplayItem::Kind::text);
    // Exactly one text item means that the placeholder and the text are not drawn together.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text.text, "Search");
    s.field->setText("Bass");
    s.field->layer().display();
    // Fetched again because the layer has just been drawn anew.
    texts = s.field->layer().contents().itemsOfKind(CGDisplayItem::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text.text, "Bass");
}

namespace {

class ViewLog : public UITextViewDelegate {
public:
    std::vector<std::string> calls;
    void textViewDidBeginEditing(UITextView&) override { calls.push_back("begin"); }
    void textViewDidEndEditing(UITextView&) override { calls.push_back("end"); }
    // Records the text as it stands at the call, which shows that the change has already been made
    // by then.
    void textViewDidChange(UITextView& view) override { calls.push_back("changed:" + view.text()); }
    // A refusal leaves no entry, so "#" must be missing from both the text and the list of
    // changes.
    bool shouldChangeTextIn(UITextView&, NSRange, const std::string& text) override { return text != "#"; }
};

} // namespace

TEST(UITextView, TypesLineBreaksAtReturnAndTellsTheDelegateOfEachChange) {
    auto window = UIWindow::headless(CGRect(0, 0, 400, 300));
    auto view = UIView::create<UITextView>(CGRect(10, 10, 200, 100));
    window->addSubview(view);
    auto log = std::make_shared<ViewLog>();
    view->setDelegate(log);
    UITestInjector input(window);
    input.tap({50, 50});
    ASSERT_TRUE(view->isEditing());
    input.type("a#");
    // The key delivers a carriage return, but the text view stores a line feed. The text field
    // above treats the same key as a question to its delegate.
    input.key(platform::keys::kReturn, "\r");
    input.type("b");
    EXPECT_EQ(view->text(), "a\nb");
    // Asks the window, which contains the text view, so the view need not be named to end its
    // editing.
    window->endEditing(false);
    const std::vector<std::string> calls{"begin", "changed:a", "changed:a\n", "changed:a\nb", "end"};
    EXPECT_EQ(log->calls, calls);
    view->setEditable(false);
    // The same tap that began editing before must now do nothing.
    input.tap({50, 50});
    EXPECT_FALSE(view->isEditing());
}
