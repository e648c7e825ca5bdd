/*
 * Creates two-channel nodes from a module or from ready text, and derives mono nodes from them by
 * appending stack words. The effect's input is one shared node that callers may replace.
 */
#include "framework/Common/Operations/VLStereoOperation.hpp"

#include "framework/Common/Operations/VLOperation.hpp"

namespace {

std::shared_ptr<VLStereoOperation>& sharedInput() {
    // Built on the first call and then shared, so setInput changes what later input() calls
    // return.
    static std::shared_ptr<VLStereoOperation> input = VLStereoOperation::fromText("((14 p) (15 p))");
    return input;
}

} // namespace

std::shared_ptr<VLStereoOperation> VLStereoOperation::create(std::string module, std::string setup,
                                                             const VLArguments& inputs) {
    auto operation = std::make_shared<VLStereoOperation>();
    operation->assign(std::move(module), std::move(setup), inputs);
    return operation;
}

std::shared_ptr<VLStereoOperation> VLStereoOperation::fromText(std::string text) {
    auto operation = std::make_shared<VLStereoOperation>();
    operation->valueText = std::move(text);
    return operation;
}

std::shared_ptr<VLStereoOperation> VLStereoOperation::input() { return sharedInput(); }
void VLStereoOperation::setInput(std::shared_ptr<VLStereoOperation> operation) { sharedInput() = std::move(operation); }

std::shared_ptr<VLStereoOperation> VLStereoOperation::toStereo() {
    // shared_from_this needs a shared owner, which create and fromText both provide.
    return std::static_pointer_cast<VLStereoOperation>(shared_from_this());
}

// With 3 below 5 on the stack, "add" gives 8, "drop" leaves 3 and "swap drop" leaves 5.
std::shared_ptr<VLOperation> VLStereoOperation::toMono() { return VLOperation::create("add", "", {toStereo()}); }
std::shared_ptr<VLOperation> VLStereoOperation::left() { return VLOperation::create("drop", "", {toStereo()}); }
std::shared_ptr<VLOperation> VLStereoOperation::right() {
    return VLOperation::create("swap drop", "", {toStereo()});
}

std::string VLStereoOperation::tableLine(std::size_t count) const {
    // Without values an empty table is still written.
    if (count == 0) return "\"vl\" \"\" gen_vals \n";
    return VLComputedParameter::tableLine(count);
}
