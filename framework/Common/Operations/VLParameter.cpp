/*
 * Turns a parameter's text into operations of one or two channels, and a number into its text.
 */
#include "framework/Common/Operations/VLParameter.hpp"

#include "framework/Common/Operations/VLOperation.hpp"
#include "framework/Common/Operations/VLStereoOperation.hpp"
#include "platform/foundation/FloatText.hpp"

std::shared_ptr<VLOperation> VLParameter::toMono() { return VLOperation::fromText(description() + " "); }

std::shared_ptr<VLStereoOperation> VLParameter::toStereo() {
    // Taken once, so both channels carry the same text: 440 gives "440 440 ".
    const std::string text = description();
    return VLStereoOperation::fromText(text + " " + text + " ");
}

std::string VLNumber::description() {
    struct Text {
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return platform::describeFloat(v); }
        std::string operator()(double v) const { return platform::describeDouble(v); }
    };
    // The stored type picks the overload, so a float is never widened to a double before it is
    // written.
    return std::visit(Text{}, value_);
}
