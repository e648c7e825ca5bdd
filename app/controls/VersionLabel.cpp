/*
 * Shows the application's version, and optionally its build, in a centred label that fills the
 * view. Both initialisers read the bundle texts first, since the label's text is composed from
 * them when it is created. Settings met while decoding are checked and held, then applied in
 * `awakeFromNib` through the same setters that code uses. Each setter updates the label at once.
 */
#include "app/controls/VersionLabel.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/Bundle.hpp"

#include <cmath>

namespace {

std::string infoText(const char* key) {
    const auto info = Bundle::main().infoDictionary();
    // A missing dictionary, a missing key and an entry that is not a string all give the same
    // placeholder.
    if (!info) return "n/a";
    const auto it = info->find(key);
    if (it == info->end() || !it->second.string()) return "n/a";
    return *it->second.string();
}

} // namespace

void VersionLabel::initWithFrame(const CGRect& frame) {
    build_ = infoText("CFBundleVersion");
    version_ = infoText("CFBundleShortVersionString");
    UIView::initWithFrame(frame);
    setUpTextLabel();
}

bool VersionLabel::initWithCoder(const NSCoder& coder) {
    build_ = infoText("CFBundleVersion");
    version_ = infoText("CFBundleShortVersionString");
    // Makes `setArchivedValue` hold its settings during the base class's decoding; it is reset
    // before the failure check, so it never stays on.
    decoding_ = true;
    const bool decoded = UIView::initWithCoder(coder);
    decoding_ = false;
    if (!decoded) return false;
    setUpTextLabel();
    return true;
}

void VersionLabel::awakeFromNib() {
    // Moved out before the replay; with `decoding_` now false, the entries reach the setters
    // instead of being held again. A second call finds nothing to apply.
    const auto held = std::move(archived_);
    archived_.clear();
    for (const auto& entry : held) setArchivedValue(entry.key, entry.value);
}

bool VersionLabel::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    const bool ours = key == "showBuild" || key == "fontSize" || key == "fontColour" || key == "fontName" ||
                      key == "showVersionText";
    if (!ours) return UIView::setArchivedValue(key, value);
    double number = 0;
    // The type is checked before anything is held, so a wrong one is rejected at once and the
    // dereferences below never meet null. For "fontSize" the check also fills `number`.
    const bool kindOk = (key == "fontSize" && platform::archivedNumber(value, number)) ||
                        (key == "fontColour" && platform::archivedValue<UIColor>(value)) ||
                        (key == "fontName" && platform::archivedValue<std::string>(value)) ||
                        ((key == "showBuild" || key == "showVersionText") && platform::archivedValue<bool>(value));
    if (!kindOk) return false;
    if (decoding_) {
        archived_.push_back({key, value});
        return true;
    }
    if (key == "showBuild") setShowBuild(*platform::archivedValue<bool>(value));
    else if (key == "showVersionText") setShowVersionText(*platform::archivedValue<bool>(value));
    else if (key == "fontSize") setFontSize(number);
    else if (key == "fontColour") setFontColour(*platform::archivedValue<UIColor>(value));
    else setFontName(*platform::archivedValue<std::string>(value));
    return true;
}

// With version 2.1 and build 45, both options on give "VERSION: 2.1-45" and both off give "2.1".
std::string VersionLabel::versionText() const {
    std::string text = showVersionText_ ? "VERSION: " : "";
    text += version_;
    if (showBuild_) text += "-" + build_;
    return text;
}

// Creates the label on first use, so a setter may run before the label is set up.
const std::shared_ptr<UILabel>& VersionLabel::textLabel() {
    if (!textLabel_) {
        textLabel_ = UIView::create<UILabel>(frame());
        if (auto font = UIFont::named(fontName_, fontSize_)) textLabel_->setFont(*font);
        textLabel_->setText(versionText());
        textLabel_->setTextAlignment(NSTextAlignment::center);
        // Otherwise the label's autoresizing mask would become constraints that can conflict with
        // the edge constraints added later.
        textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return textLabel_;
}

// A font name that cannot be resolved keeps the label's current font, while the colour is still
// applied.
void VersionLabel::applyFont() {
    if (auto font = UIFont::named(fontName_, fontSize_)) textLabel()->setFont(*font);
    textLabel()->setTextColor(fontColour_);
}

void VersionLabel::setUpTextLabel() {
    // The label must be in the view before its constraints are activated, as they need a common
    // ancestor.
    addSubview(textLabel());
    applyFont();
    addTextLabelConstraints();
}

void VersionLabel::addTextLabelConstraints() {
    UILabel& label = *textLabel();
    NSLayoutConstraint::activate({label.topAnchor().constraint(topAnchor()), label.bottomAnchor().constraint(bottomAnchor()),
                                  label.leadingAnchor().constraint(leadingAnchor()),
                                  label.trailingAnchor().constraint(trailingAnchor())});
}

void VersionLabel::setShowBuild(bool value) {
    showBuild_ = value;
    textLabel()->setText(versionText());
}

void VersionLabel::setShowVersionText(bool value) {
    showVersionText_ = value;
    textLabel()->setText(versionText());
}

// A refused size, such as 0 or NaN, leaves both the stored size and the label unchanged.
void VersionLabel::setFontSize(double size) {
    if (!std::isfinite(size) || size <= 0) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, std::string("VersionLabel: refused a font size that is not a finite positive number"));
        return;
    }
    fontSize_ = size;
    applyFont();
}

void VersionLabel::setFontColour(const UIColor& colour) {
    fontColour_ = colour;
    applyFont();
}

void VersionLabel::setFontName(std::string name) {
    fontName_ = std::move(name);
    applyFont();
}
