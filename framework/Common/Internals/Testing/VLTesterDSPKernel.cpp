/*
 * Feeds input samples into a test module until the wanted number is reached, and puts out silence
 * throughout. Nothing is collected or digested until `setTotalSamples` has made a module. The
 * running count is atomic because the control thread reads it during rendering.
 */
#include "framework/Common/Internals/Testing/VLTesterDSPKernel.hpp"

#include <cstring>

VLTesterDSPKernel::~VLTesterDSPKernel()
{
    sp_test_destroy(&test);
    sp_destroy(&sp);
}

void VLTesterDSPKernel::init(int channelCount, double sampleRate) noexcept
{
    VLDSPKernel::init(channelCount, sampleRate);
    // Without this, a repeated `init` would leak the record of the previous one.
    sp_destroy(&sp);
    if (sp_create(&sp) == SP_OK) sp_srand(sp, kRandomSeed);
}

bool VLTesterDSPKernel::setTotalSamples(std::uint32_t count) noexcept
{
    // The new module is made before the old one goes, so a failure leaves the old module and its
    // count in place.
    sp_test* fresh = nullptr;
    if (sp_test_create(&fresh, count) != SP_OK) return false;
    sp_test_destroy(&test);
    test = fresh;
    totalSamples = count;
    return true;
}

std::string VLTesterDSPKernel::digest()
{
    if (test == nullptr) return {};
    md5.clear();
    // Called for the digest it leaves in `test->md5`; the outcome of the comparison is ignored.
    sp_test_compare(test, md5.c_str());
    return std::string(test->md5);
}

void VLTesterDSPKernel::destroyTest() noexcept { sp_test_destroy(&test); }

void VLTesterDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept
{
    AudioBufferList* const out = outBufferListPtr;
    const AudioBufferList* const in = inBufferListPtr;
    if (frameCount == 0 || out == nullptr) return;
    const std::uint32_t outChannels = out->mNumberBuffers;
    const std::uint32_t inChannels = in != nullptr ? in->mNumberBuffers : 0;
    const auto count = static_cast<std::uint32_t>(channels > 0 ? channels : 0);
    if (started.load(std::memory_order_relaxed) && test != nullptr) {
        std::uint32_t collected = samples.load(std::memory_order_relaxed);
        // Both loops test the count, so collection can end inside a frame: with 2 channels and 5
        // samples wanted, the third frame gives only its first channel.
        for (std::uint32_t i = 0; i < frameCount && collected < totalSamples; ++i) {
            for (std::uint32_t c = 0; c < count && c < inChannels && collected < totalSamples; ++c) {
                sp_test_add_sample(test, in->channel(c)[bufferOffset + i]);
                ++collected;
            }
        }
        samples.store(collected, std::memory_order_release);
    }
    // The tester is silent.
    for (std::uint32_t c = 0; c < outChannels; ++c)
        if (float* dst = out->channel(c)) std::memset(dst + bufferOffset, 0, frameCount * sizeof(float));
}
