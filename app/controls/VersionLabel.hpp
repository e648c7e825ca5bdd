#pragma once

#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>
#include <string>

// One centred line with the application's version ("VERSION: 2.3", optionally "-45"
// with the build number), read once from the main bundle's information ("n/a" where it
// has none), in a label that fills the view. The look is set from the interface archive
// ("showBuild", "fontSize", "fontColour", "fontName", "showVersionText"); each setter
// updates the label at once. Main thread.
class VersionLabel : public UIView {
public:
    bool showBuild() const noexcept { return showBuild_; }
    void setShowBuild(bool value);
    double fontSize() const noexcept { return fontSize_; }
    // Refused (logged, unchanged) when not finite or not above 0.
    virtual void setFontSize(double size);
    const UIColor& fontColour() const noexcept { return fontColour_; }
    void setFontColour(const UIColor& colour);
    const std::string& fontName() const noexcept { return fontName_; }
    virtual void setFontName(std::string name);
    bool showVersionText() const noexcept { return showVersionText_; }
    void setShowVersionText(bool value);
    const std::string& build() const noexcept { return build_; }
    const std::string& version() const noexcept { return version_; }

    // "VERSION: " (when shown), the version, then "-" and the build (when shown).
    virtual std::string versionText() const;
    // The label, made on first use and kept.
    virtual const std::shared_ptr<UILabel>& textLabel();

    virtual void setUpTextLabel();
    virtual void addTextLabelConstraints();
    // The design-time preview sets the label up again.
    void prepareForInterfaceBuilder() { setUpTextLabel(); }
    bool requiresConstraintBasedLayout() const override { return true; }

protected:
    void initWithFrame(const CGRect& frame) override;
    bool initWithCoder(const NSCoder& coder) override;
    void awakeFromNib() override;
    bool setArchivedValue(const std::string& key, const NSCoderValue& value) override;

private:
    void applyFont();

    bool showBuild_ = false;
    double fontSize_ = 22;
    UIColor fontColour_ = UIColor::black();
    std::string fontName_ = "lcd-hd44780u-a02";
    bool showVersionText_ = true;
    std::string build_;
    std::string version_;
    std::shared_ptr<UILabel> textLabel_;
    // Archived values arrive after the label is set up.
    std::vector<NSCoder::Entry> archived_;
    bool decoding_ = false;
};
