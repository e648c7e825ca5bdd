#pragma once

#include "platform/uikit/UIImageView.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIView.hpp"

// The editing controls a table puts into its cells in editing mode. Main thread.

// The round red minus at the leading edge: a tap shows or hides the row's "Delete" button.
class UITableViewCellEditControl : public UIView {
public:
    void draw(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
};

// The red "Delete" button at the trailing edge: a tap commits the delete.
class UITableViewCellDeleteButton : public UIView {
public:
    void draw(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
};

// The reorder grip at the trailing edge: its first subview is the image view of the
// grip (three grey bars, drawn as a template image so a tint can recolour it); a drag
// that begins on it moves the row.
class UITableViewCellReorderControl : public UIView {
public:
    std::shared_ptr<UIImageView> gripView() const;
    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent* event) override;

protected:
    void initWithFrame(const CGRect& frame) override;

private:
    CGFloat grabOffset_ = 0;
};
