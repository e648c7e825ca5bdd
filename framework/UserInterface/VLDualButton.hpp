#pragma once

#include "platform/uikit/UIView.hpp"

// A view of the kit that an interface file may place; it adds nothing to a plain view:
// no fields, no drawing and no touch handling of its own. Made with `UIView::create`
// or `UIView::fromArchive`. Main thread.
class VLDualButton : public UIView {};
