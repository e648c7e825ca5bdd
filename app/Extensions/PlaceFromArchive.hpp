#pragma once

#include "platform/uikit/NSCoder.hpp"
#include "platform/uikit/UIView.hpp"

#include <memory>
#include <string>

// A scene's control made from an archive of its frame (and title, when one is given), added
// to `parent`.
template <class T>
std::shared_ptr<T> place(const std::shared_ptr<UIView>& parent, CGRect frame, const std::string& title = {}) {
    NSCoder archive{{"frame", frame}};
    if (!title.empty()) archive.set("title", title);
    auto view = UIView::fromArchive<T>(archive);
    parent->addSubview(view);
    return view;
}
