#pragma once

#include "app/controls/PresetUIButton.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"

#include <memory>

// What the preset pop-overs share: the bordered panel and the Cancel and Save buttons.
// Main thread.

// A black border of 4 points and rounded corners on the panel, when there is one.
inline void borderPopOverPanel(const std::weak_ptr<UIView>& panel, CGFloat cornerRadius) {
    auto view = panel.lock();
    if (!view) return;
    view->layer().setBorderColor(UIColor::black());
    view->layer().setBorderWidth(4);
    view->layer().setCornerRadius(cornerRadius);
}

// Cancel dismisses the pop-over (animated), Save calls `save`; both hold it weakly.
template <class PopOver>
void connectCancelAndSave(PopOver& popOver, const std::weak_ptr<PresetUIButton>& cancel,
                          const std::weak_ptr<PresetUIButton>& save, void (PopOver::*saveAction)()) {
    std::weak_ptr<PopOver> weak = std::static_pointer_cast<PopOver>(popOver.shared_from_this());
    if (auto button = cancel.lock())
        button->setCallback([weak](double) {
            if (auto p = weak.lock()) p->dismiss(true);
        });
    if (auto button = save.lock())
        button->setCallback([weak, saveAction](double) {
            if (auto p = weak.lock()) ((*p).*saveAction)();
        });
}
