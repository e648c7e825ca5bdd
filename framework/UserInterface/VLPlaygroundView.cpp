/*
 * Lays out added views in a column, using `yPosition_` as a running cursor that `addSubview`
 * advances. The title and label helpers build a label and pass it through that same method, so
 * they share the cursor.
 */
#include "framework/UserInterface/VLPlaygroundView.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLStylist.hpp"

std::shared_ptr<VLPlaygroundView> VLPlaygroundView::create() {
    return UIView::create<VLPlaygroundView>(CGRect(0, 0, 500, 1000));
}

void VLPlaygroundView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(VLStylist::sharedInstance().bgColor());
    // Runs last, so that the labels a subclass adds can take their width from the finished bounds.
    setup();
}

std::shared_ptr<UILabel> VLPlaygroundView::makeLabel(const std::string& text, const UIFont& font) {
    // At a width of 500 the label is 440 wide; `addSubview` moves it to x 30, which leaves 30 free
    // on the right as well.
    auto label = UIView::create<UILabel>(CGRect(0, 0, bounds().size.width - 60, elementHeight_));
    label->setText(text);
    label->setTextColor(VLStylist::sharedInstance().fontColor());
    label->setFont(font);
    return label;
}

std::shared_ptr<UILabel> VLPlaygroundView::addTitle(const std::string& text) {
    auto label = makeLabel(text, UIFont::boldSystemFont(24));
    label->setTextAlignment(NSTextAlignment::center);
    addSubview(label);
    return label;
}

std::shared_ptr<UILabel> VLPlaygroundView::addLabel(const std::string& text) {
    auto label = makeLabel(text, UIFont::boldSystemFont(20));
    addSubview(label);
    return label;
}

void VLPlaygroundView::addSubview(std::shared_ptr<UIView> view) {
    if (!view) {
        VLLog("Unable to create view in addSubview");
        return;
    }
    CGRect f = view->frame();
    f.origin.y = yPosition_;
    if (f.origin.x < 30) f.origin.x = 30;
    view->setFrame(f);
    const int height = static_cast<int>(f.size.height);
    UIView::addSubview(std::move(view));
    // With the defaults, a first view 30 high sits at 25 and the cursor moves to 25 + 30 + 25 =
    // 80, which also becomes this view's height.
    yPosition_ += height + spacing_;
    CGRect own = frame();
    own.size.height = yPosition_;
    setFrame(own);
}
