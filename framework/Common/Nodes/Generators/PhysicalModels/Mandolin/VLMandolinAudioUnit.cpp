/*
 * Joins the mandolin kernel to the audio unit's parameter tree, resource life cycle and render
 * call. Tree changes reach the kernel through the observer and are read back through the provider,
 * while course operations are checked here and then passed on. Allocation makes the kernel live,
 * after which direct calls wait for a render cycle; deallocation ends that.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolinAudioUnit.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <string>

void VLMandolinAudioUnit::createParameters() {
    setUpKernel();
    using Factory = VLParameterFactory;
    const auto generic = AudioUnitParameterUnit::Generic;
    auto detune = Factory::parameterWithIdentifier("detune", "Detune", VLMandolinDSPKernel::detuneAddress, 0.0001f,
                                                   100.0f, generic);
    auto bodySize = Factory::parameterWithIdentifier("bodySize", "Body size", VLMandolinDSPKernel::bodySizeAddress,
                                                     0.0f, 10.0f, generic);
    // The observer is not installed yet, so setting a parameter does not reach the kernel and each
    // value is written to both.
    for (const auto& parameter : {detune, bodySize}) {
        parameter->setValue(1.0f);
        kernel_.setParameter(parameter->address(), 1.0f);
    }
    auto tree = Factory::treeWithChildren({detune, bodySize});
    // The kernel's limits are narrower than the tree's: a detune of 50 is stored as 10, and the
    // provider then reads back 10.
    tree->setImplementorValueObserver(
        [this](AUParameter& parameter, AUValue value) { kernel_.setParameter(parameter.address(), value); });
    tree->setImplementorValueProvider(
        [this](AUParameter& parameter) -> AUValue { return kernel_.getParameter(parameter.address()); });
    setParameterTree(tree);
}

// The kernel ignores a bad course silently, so the check is made here to leave a trace in the log,
// naming the operation refused.
bool VLMandolinAudioUnit::acceptsCourse(int course, const char* operation) const {
    if (course >= 0 && course < VLMandolinDSPKernel::kCourseCount) return true;
    VLLogTo(VLLogCategory::general(), OSLogType::error,
            std::string(operation) + " refused: course " + std::to_string(course) + " is not one of 0 to 3");
    return false;
}

void VLMandolinAudioUnit::setFrequency(float frequency, int course) {
    if (acceptsCourse(course, "setFrequency")) kernel_.setFrequency(frequency, course);
}

void VLMandolinAudioUnit::pluckCourse(int course, float position, int velocity) {
    if (acceptsCourse(course, "pluckCourse")) kernel_.pluck(course, position, velocity);
}

void VLMandolinAudioUnit::didAllocate() {
    // The kernel is marked set up before it goes live, since from then on calls are queued.
    kernel_.reset();
    kernel_.setLive(true);
}

void VLMandolinAudioUnit::deallocateRenderResources() {
    VLBufferedKernelUnit::deallocateRenderResources();
    // Leaving the live state applies the queued calls on this thread, so it waits until the base
    // class has released the render resources.
    kernel_.setLive(false);
}

OSStatus VLMandolinAudioUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                             AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                             const AURenderEvent* events, AURenderPullInputBlock) noexcept {
    // The list is prepared before the kernel sees it, because `process` writes through its data
    // pointers and skips a buffer whose pointer is null.
    outputBusBuffer_.prepareOutputBufferList(outputData, frameCount, true);
    kernel_.setBuffer(outputData);
    kernel_.renderCycle(timestamp, frameCount, events);
    return noErr;
}
