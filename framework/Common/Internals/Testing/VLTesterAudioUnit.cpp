/*
 * Ties the sample-collecting kernel to the life cycle of an audio unit. The unit owns the kernel
 * and hands a plain pointer to it to the event block, and the kernel's test module outlives each
 * allocation of render resources.
 */
#include "framework/Common/Internals/Testing/VLTesterAudioUnit.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLKernelUnitSteps.hpp"
#include "framework/core/VLParameterFactory.hpp"

std::expected<void, Error> VLTesterAudioUnit::initWithComponentDescription()
{
    // A failed base set-up returns before the kernel and the parameter tree are touched.
    if (auto base = BufferedAudioUnit::initWithComponentDescription(); !base) return base;
    kernel_->init(static_cast<int>(VLSettings::channelCount()), VLSettings::sampleRate());
    setParameterTree(VLParameterFactory::treeWithChildren({}));
    return {};
}

void VLTesterAudioUnit::setSamples(std::int32_t count)
{
    if (count < 0) {
        VLLog(std::string("VLTester sample count must not be negative"));
        return;
    }
    // The check above protects this cast: -1 would become 4294967295 samples to make room for.
    if (!kernel_->setTotalSamples(static_cast<std::uint32_t>(count)))
        VLLog(std::string("VLTester could not make room for the samples"));
}

std::expected<void, Error> VLTesterAudioUnit::allocateRenderResources()
{
    return allocateWithMatchingChannels(*this, *kernel_);
}

void VLTesterAudioUnit::deallocateRenderResources()
{
    // The test module and its samples stay: the digest stays readable after rendering ends,
    // and an engine that reallocates between `setSamples` and rendering keeps the room.
    BufferedAudioUnit::deallocateRenderResources();
}

VLProcessEventsBlock VLTesterAudioUnit::processEventsBlock(const AVAudioFormat&)
{
    return kernelProcessEventsBlock(kernel_.get());
}
