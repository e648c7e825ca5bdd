#pragma once

#include "platform/uikit/UIImage.hpp"

#include <memory>
#include <string>

// Snapshots of the controls against the references in tests/fixtures/controls, with the
// project's pinned fonts.
namespace controls_test {

// Empty on success, else what differs (see testkit::compareSnapshot).
std::string compareSnapshot(const std::shared_ptr<const UIImage>& image, const std::string& name);

} // namespace controls_test
