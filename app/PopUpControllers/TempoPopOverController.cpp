/*
 * Lets the player type a tempo and set a toggle, and hands both to a delegate in one call.
 * loadView builds the controls; viewDidLoad fills them from tempo and loadTempoWithPreset, so the
 * presenter sets these before the view loads, and then has setupCallbacks wire them. The toggle
 * writes straight into loadTempoWithPreset, while the typed text stays in the field until
 * saveTempo reads and parses it. Cancel and a touch on the backdrop dismiss without calling the
 * delegate.
 */
#include "app/PopUpControllers/TempoPopOverController.hpp"

#include "app/Extensions/AddDoneButton.hpp"
#include "app/PopUpControllers/PopUpKit.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/ToggleSwitch.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/FloatText.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UITouch.hpp"

#include <charconv>
#include <cmath>

// Walks the text by hand first and converts it only when the whole of it fits, because from_chars
// alone would accept "inf" and would stop quietly at the first unfit character. "+128.5" gives
// 128.5; "120 " stops at index 3 of 4 and gives 0. Zero is also what a typed "0" gives, so a
// caller can't tell the two apart. No range is checked: "-5" comes back as -5.
double TempoPopOverController::parsedTempo(const std::string& text) {
    // Digits with at most one point, optionally signed and with an exponent; nothing else, no
    // blank, no "inf", "nan" or hexadecimal form.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" both pass.
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    // Empty text, a lone sign and a lone point end here; text.front() below relies on the text not
    // being empty.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
        // An exponent mark needs digits after it: "1e" and "1e+" give 0.
        if (exponent == 0) return 0;
    }
    // Something is left over, such as the second point in "1.2.3".
    if (i != text.size()) return 0;
    // from_chars takes no leading "+".
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // The pattern alone doesn't rule out overflow: "1e999" passes the scan, but from_chars reports
    // it as out of range.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
    return value;
}

std::string TempoPopOverController::placeholderText(double tempo) {
    auto text = platform::describeDouble(tempo);
    // "120.0" becomes "120", while "92.5" is left as it is.
    if (std::isfinite(tempo) && std::trunc(tempo) == tempo && text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

void TempoPopOverController::loadView() {
    auto root = UIView::create(CGRect(0, 0, 460, 190));
    root->setBackgroundColor(UIColor(0, 0, 0, 0));
    // The inset leaves a strip 6 points wide on each side where the root itself receives touches;
    // touchesBegan closes the pop-over for those.
    auto body = popupkit::add<UIView>(*root, CGRect(6, 6, 448, 178));
    body->setBackgroundColor(UIColor::white(0.133));
    popupView_ = body;
    // On a phone the content starts lower (viewDidLoad moves it down to 40 points), so its
    // rows close up to keep the switch and its label inside the framed area.
    const bool phone = UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone;
    struct Rows {
        CGFloat titleHeight, field, fieldHeight, toggle, label, labelHeight, fox, height;
    };
    // The label ends lowest. On a phone that is 40 + 102 + 20 = 162 of the body's 178 points,
    // elsewhere 12 + 132 + 22 = 166. The taller rows moved down to 40 would reach 194 and leave
    // the frame.
    const Rows rows = phone ? Rows{22, 24, 40, 70, 102, 20, 30, 126} : Rows{24, 28, 44, 96, 132, 22, 40, 160};
    auto content = popupkit::add<UIView>(*body, CGRect(0, 12, 448, rows.height));
    // Off, so that constraints made from the frame don't compete with the top constraint, whose
    // constant viewDidLoad changes.
    content->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto top = content->topAnchor().constraint(body->topAnchor(), 12);
    top->setActive(true);
    topConstraint_ = top;
    auto& c = *content;
    walkImage_ = popupkit::add<UIImageView>(c, CGRect(16, rows.fox, 100, 66));
    runImage_ = popupkit::add<UIImageView>(c, CGRect(16, rows.fox, 100, 66));
    popupkit::addLabel(c, CGRect(132, 0, 150, rows.titleHeight), "TEMPO (BPM)", 15);
    // The field is a black well, as the root screen's tempo display is: its gray placeholder
    // (the current tempo) reads there, where the pop-up's own grey would leave it faint.
    auto field = popupkit::add<UITextField>(c, CGRect(132, rows.field, 150, rows.fieldHeight));
    field->setBackgroundColor(UIColor::black());
    field->layer().setCornerRadius(4);
    tempoTextField_ = field;
    loadTempoFromPresetToggle_ = popupkit::add<ToggleSwitch>(c, CGRect(132, rows.toggle, 80, 30));
    popupkit::addLabel(c, CGRect(132, rows.label, 180, rows.labelHeight), "Load tempo with preset", 13);
    auto save = popupkit::add<PresetUIButton>(c, CGRect(304, rows.field, 136, rows.fieldHeight));
    save->setTitle("Save", UIControlStateNormal);
    saveButton_ = save;
    auto cancel = popupkit::add<PresetUIButton>(c, CGRect(304, rows.toggle, 136, rows.fieldHeight));
    cancel->setTitle("Cancel", UIControlStateNormal);
    cancelButton_ = cancel;
    setView(root);
}

void TempoPopOverController::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto body = popupView()) popupkit::frameView(*body, UIColor::black(), 4, 20);
    if (auto walk = walkImage()) popupkit::showAnimation(*walk, popupkit::animation("foxWalk_", popupkit::frameNumbers(12), 1.1));
    if (auto run = runImage()) {
        popupkit::showAnimation(*run, popupkit::animation("foxRun_", popupkit::frameNumbers(8), 0.4));
        run->setHidden(true);
    }
    if (auto field = tempoTextField()) {
        // The returned object is kept in a member because a UIKit text field holds its delegate
        // weakly; without an owner it would vanish at once.
        textFieldDelegate_ = popupkit::setUpTempoField(*field, placeholderText(tempo), popupkit::weakOf(*this));
        if (UIDevice::current().userInterfaceIdiom() == UIUserInterfaceIdiom::phone) {
            addDoneButton(*field, "DONE", popupkit::weakOf(*this).lock(), &TempoPopOverController::tapDone);
            field->setAutocapitalizationType(UITextAutocapitalizationType::none);
            field->setAutocorrectionType(UITextAutocorrectionType::no);
            field->setSpellCheckingType(UITextSpellCheckingType::no);
            if (auto top = topConstraint()) top->setConstant(40);
        }
    }
    if (auto toggle = loadTempoFromPresetToggle()) {
        toggle->setIsOn(loadTempoWithPreset);
        toggle->setNeedsDisplay();
    }
    // Comes after the toggle has its starting state, so setting that state can't run the toggle's
    // callback.
    setupCallbacks();
}

void TempoPopOverController::setupCallbacks() {
    // The controls belong to this controller's view and keep their callbacks, so strong captures
    // would form a cycle.
    const auto weak = popupkit::weakOf(*this);
    if (auto toggle = loadTempoFromPresetToggle())
        toggle->setCallback([weak](double value) {
            if (auto self = weak.lock()) self->loadTempoWithPreset = value > 0;
        });
    if (auto cancel = cancelButton())
        cancel->setCallback([weak](double) {
            if (auto self = weak.lock()) self->dismiss(true);
        });
    if (auto save = saveButton())
        save->setCallback([weak](double) {
            if (auto self = weak.lock()) self->saveTempo();
        });
}

void TempoPopOverController::saveTempo() {
    if (auto walk = walkImage()) walk->setHidden(true);
    if (auto run = runImage()) run->setHidden(false);
    // If the delegate is gone the values are dropped, but the fox still runs and the pop-over
    // still closes.
    if (const auto owner = delegate.lock()) {
        const auto field = tempoTextField();
        // A missing field or missing text falls back to "0.0", so the delegate gets the same 0 as
        // for text that is no number.
        const auto text = field ? popupkit::fieldText(*field).value_or("0.0") : std::string("0.0");
        owner->applyTempoSettings(loadTempoWithPreset, parsedTempo(text));
    }
    // The pop-over stays alive until it has closed.
    auto self = std::static_pointer_cast<TempoPopOverController>(shared_from_this());
    DispatchQueue::main()->asyncAfter(kDismissDelaySeconds, [self] { self->dismiss(true); });
}

void TempoPopOverController::tapDone() {
    // Checked first because in UIKit asking for the view would load it.
    if (isViewLoaded()) popupkit::endEditing(*view());
}

bool TempoPopOverController::textFieldShouldReturn(UITextField& textField) {
    textField.resignFirstResponder();
    return true;
}

void TempoPopOverController::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    UIViewController::touchesBegan(touches, event);
    popupkit::endEditing(*view());
    if (touches.empty()) return;
    // Looks at one touch of the set. Its view is the root only when no subview took it, so a touch
    // on the body or a control ends editing without closing.
    const auto touched = (*touches.begin())->view();
    if (touched && touched.get() == view().get()) dismiss(true);
}
