#pragma once

#include "framework/Common/Operations/VLComputedParameter.hpp"

#include <memory>
#include <string>

// A two-channel node of an operation graph: its text leaves the left value below the
// right. Its program always begins with the value-table line. Control thread.
class VLStereoOperation final : public VLComputedParameter {
public:
    // An operation of `module` over `inputs`, with set-up text `setup`.
    static std::shared_ptr<VLStereoOperation> create(std::string module, std::string setup,
                                                     const VLArguments& inputs);
    // An operation whose text is `text`, unchanged.
    static std::shared_ptr<VLStereoOperation> fromText(std::string text);

    // Both input channels of the effect ("((14 p) (15 p))"). Settable.
    static std::shared_ptr<VLStereoOperation> input();
    static void setInput(std::shared_ptr<VLStereoOperation> operation);

    // The sum of the two channels.
    std::shared_ptr<VLOperation> toMono() override;
    std::shared_ptr<VLOperation> left();
    std::shared_ptr<VLOperation> right();
    // The operation itself.
    std::shared_ptr<VLStereoOperation> toStereo() override;

protected:
    std::string tableLine(std::size_t count) const override;
};
