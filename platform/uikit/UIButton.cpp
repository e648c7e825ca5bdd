/*
 * Keeps titles, colours and images in maps keyed by control state and shows the entries that fit
 * the current state. The setters and stateDidChange all end in updateTitle, the one place that
 * copies the chosen values into the label and the image view. A lookup that finds no entry of its
 * own falls back step by step to the normal one.
 */
#include "platform/uikit/UIButton.hpp"

#include "platform/uikit/UIImageView.hpp"

void UIButton::makeTitleLabel() {
    // Lets either init path call this without making a second label.
    if (titleLabel_) return;
    titleLabel_ = UIView::create<UILabel>(bounds());
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    titleLabel_->setFont(UIFont::systemFont(UIFont::buttonFontSize()));
    titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(titleLabel_);
    // emplace does not overwrite, so a normal colour that is already set wins over the tint.
    colors_.emplace(UIControlStateNormal, tintColor().value_or(UIColor::systemBlue()));
    updateTitle();
}

void UIButton::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    makeTitleLabel();
}

bool UIButton::initWithCoder(const NSCoder& coder) {
    // The label is made before the base class decodes, so a title set during decoding has a label
    // to appear in.
    makeTitleLabel();
    return UIControl::initWithCoder(coder);
}

// Tries the exact combination, then each single state in it, then normal. For highlighted plus
// selected with entries for only selected and normal, the exact key and highlighted both miss, so
// the selected entry is returned. No entry at all gives nullopt.
template <class V>
std::optional<V> UIButton::forState(const std::map<unsigned, V>& values, unsigned state) {
    if (auto it = values.find(state); it != values.end()) return it->second;
    // Highlighted wins over selected when both are set without an entry of their own.
    for (unsigned part : {UIControlStateDisabled, UIControlStateHighlighted, UIControlStateSelected})
        if (state & part)
            if (auto it = values.find(part); it != values.end()) return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
    return std::nullopt;
}

void UIButton::setTitle(std::optional<std::string> title, unsigned state) {
    if (title) titles_[state] = std::move(*title);
    else titles_.erase(state);
    updateTitle();
}

std::optional<std::string> UIButton::title(unsigned state) const {
    return forState(titles_, state);
}

void UIButton::setTitleColor(std::optional<UIColor> color, unsigned state) {
    if (color) colors_.insert_or_assign(state, *color);
    else colors_.erase(state);
    updateTitle();
}

std::optional<UIColor> UIButton::titleColor(unsigned state) const {
    return forState(colors_, state);
}

void UIButton::setImage(std::shared_ptr<const UIImage> image, unsigned state) {
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    // Made on the first image and kept from then on; removing the last image leaves the view in
    // place showing none. Index 0 puts it behind the title label.
    if (!imageView_ && !images_.empty()) {
        imageView_ = UIView::create<UIImageView>(bounds());
        imageView_->setContentMode(UIViewContentMode::center);
        imageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        insertSubview(imageView_, 0);
    }
    updateTitle();
}

std::shared_ptr<const UIImage> UIButton::image(unsigned state) const {
    return forState(images_, state).value_or(nullptr);
}

void UIButton::updateTitle() {
    // Comes before the label check, so the image is refreshed whether or not there is a label.
    if (imageView_) imageView_->setImage(image(state()));
    if (!titleLabel_) return;
    titleLabel_->setText(currentTitle().value_or(""));
    titleLabel_->setTextColor(titleColor(state()).value_or(UIColor::black()));
}

void UIButton::stateDidChange() {
    updateTitle();
    UIControl::stateDidChange();
}

void UIButton::layoutSubviews() {
    if (imageView_) imageView_->setFrame(bounds());
    if (titleLabel_) titleLabel_->setFrame(bounds());
}

bool UIButton::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "title") {
        // An archived title goes to the normal state; a value of another type changes nothing and
        // returns false.
        const std::string* s = platform::archivedValue<std::string>(value);
        if (s) setTitle(*s, UIControlStateNormal);
        return s != nullptr;
    }
    return UIControl::setArchivedValue(key, value);
}
