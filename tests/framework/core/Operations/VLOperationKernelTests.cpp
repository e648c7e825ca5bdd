/*
 * Runs the generator and effect operation kernels through the shared kernel checks, each with a
 * program that includes filters. The options come from the first-generation adapter, and a
 * configure step loads the text and starts the kernel.
 */
#include "framework/core/Operations/VLOperationEffectDSPKernel.hpp"
#include "framework/core/Operations/VLOperationGeneratorDSPKernel.hpp"
#include "tests/support/KernelTestKit.hpp"

#include <gtest/gtest.h>

namespace {

template <class Kernel>
testkit::KernelKitOptions operationOptions(const char* name, const char* text) {
    auto options = testkit::firstGenerationOptions<Kernel>(name);
    options.configure = [text](VLDSPBase& adapter) {
        // The kit hands over the adapter, so the real kernel has to be taken out of it before its
        // own functions can be called.
        Kernel& kernel = testkit::firstGenerationKernel<Kernel>(adapter);
        ASSERT_EQ(kernel.setSporth(text), "");
        kernel.start();
    };
    return options;
}

TEST(VLOperationGeneratorDSPKernel, PassesTheSharedKernelChecks) {
    auto options = operationOptions<VLOperationGeneratorDSPKernel>(
        "operation generator", "220 0.3 sine 0.1 noise + 800 0.3 moogladder dup");
    options.hasInput = false;
    // The sine and the noise sound without any input, so the rule that silence in gives silence
    // out cannot be asked of this program.
    options.silenceGivesSilence = false;
    testkit::runKernelChecks(options);
}

TEST(VLOperationEffectDSPKernel, PassesTheSharedKernelChecks) {
    testkit::runKernelChecks(operationOptions<VLOperationEffectDSPKernel>(
        "operation effect", "(14 p) 1000 0.5 moogladder (15 p) 1000 0.5 moogladder swap"));
}

} // namespace
