#pragma once

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>
#include <string>

class UISearchBar;

// What a search bar tells its optional delegate.
class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual void textDidChange(UISearchBar&, const std::string&) {}
    virtual void searchBarCancelButtonClicked(UISearchBar&) {}
};

// A search field with an optional Cancel button at its trailing edge. Each change of the
// field's text is reported with the whole new text. Main thread.
class UISearchBar : public UIView {
public:
    enum class BarStyle : int { defaultStyle = 0, black = 1 };
    static constexpr CGFloat kCancelWidth = 70;

    // The bar's text field (the platform's "searchField").
    const std::shared_ptr<UITextField>& searchField() const noexcept { return field_; }
    const std::shared_ptr<UIButton>& cancelButton() const noexcept { return cancel_; }
    const std::string& text() const { return field_->text(); }
    void setText(std::string text) { field_->setText(std::move(text)); }

    BarStyle barStyle() const noexcept { return barStyle_; }
    void setBarStyle(BarStyle style);
    bool showsCancelButton() const noexcept { return showsCancel_; }
    void setShowsCancelButton(bool shows);
    void setKeyboardAppearance(UIKeyboardAppearance appearance) { field_->setKeyboardAppearance(appearance); }

    std::shared_ptr<UISearchBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UISearchBarDelegate>& delegate) { delegate_ = delegate; }

    void layoutSubviews() override;
    CGSize intrinsicContentSize() const override { return {-1, 56}; }

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIButton> cancel_;
    std::weak_ptr<UISearchBarDelegate> delegate_;
    BarStyle barStyle_ = BarStyle::defaultStyle;
    bool showsCancel_ = false;
};

// Owns a search bar; made without a results controller. Main thread.
class UISearchController : public UIViewController {
public:
    const std::shared_ptr<UISearchBar>& searchBar();
    bool isActive() const noexcept { return active_; }
    void setActive(bool active);

private:
    std::shared_ptr<UISearchBar> searchBar_;
    bool active_ = false;
};
