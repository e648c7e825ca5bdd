#pragma once

#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UILabel.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

// A control with a title per state (highlighted, selected, disabled, falling back to
// normal) shown in a centred label, and a title colour per state. Main thread.
class UIImageView;
class UIImage;

class UIButton : public UIControl {
public:
    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> title(unsigned state) const;
    std::optional<std::string> currentTitle() const { return title(state()); }
    void setTitleColor(std::optional<UIColor> color, unsigned state);
    std::optional<UIColor> titleColor(unsigned state) const;
    // The label that shows the title; made with the button.
    const std::shared_ptr<UILabel>& titleLabel() const noexcept { return titleLabel_; }
    // An image per state (falling back to normal), shown centred behind the title in an
    // image view made with the first image.
    void setImage(std::shared_ptr<const UIImage> image, unsigned state);
    std::shared_ptr<const UIImage> image(unsigned state) const;
    // The view that shows the image; null until the button has one.
    const std::shared_ptr<UIImageView>& imageView() const noexcept { return imageView_; }

    void layoutSubviews() override;

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;
    void stateDidChange() override;

private:
    void makeTitleLabel();
    void updateTitle();
    // The entry for the state, else for normal.
    template <class V>
    static std::optional<V> forState(const std::map<unsigned, V>& values, unsigned state);

    std::map<unsigned, std::string> titles_;
    std::map<unsigned, UIColor> colors_;
    std::shared_ptr<UILabel> titleLabel_;
    std::map<unsigned, std::shared_ptr<const UIImage>> images_;
    std::shared_ptr<UIImageView> imageView_;
};
