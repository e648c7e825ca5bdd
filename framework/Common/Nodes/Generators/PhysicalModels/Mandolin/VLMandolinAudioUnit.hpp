#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolinDSPKernel.hpp"
#include "framework/core/VLBufferedKernelUnit.hpp"

#include <cstdint>

// The mandolin's unit (an older-kind unit holding its kernel): "detune" (0.0001 to 100) and
// "bodySize" (0 to 10), both 1 when built, whose changes glide in the kernel over the unit's ramp
// duration once render resources exist; direct setters; and the course operations. A course
// outside 0 to 3 is refused with a logged error. Control thread, but `internalRender`.
class VLMandolinAudioUnit final : public VLBufferedKernelUnit<VLMandolinDSPKernel> {
public:
    // At once, clamped (detune 0 to 10, body size 0 to 3). Any thread.
    void setDetune(float detune) { kernel_.setDetune(detune); }
    void setBodySize(float bodySize) { kernel_.setBodySize(bodySize); }
    // The values in force (after the queued calls a render cycle takes). Any thread.
    float detune() const noexcept { return kernel_.detune(); }
    float bodySize() const noexcept { return kernel_.bodySize(); }

    void setFrequency(float frequency, int course);
    // Plucks `course` with strength velocity / 127 at `position` (0 to 1 along the string).
    void pluckCourse(int course, float position, int velocity);
    void muteCourse(int course) { kernel_.mute(course); }

    void deallocateRenderResources() override;

protected:
    void createParameters() override;
    void didAllocate() override;
    OSStatus internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                            std::int64_t, AudioBufferList* outputData, const AURenderEvent* events,
                            AURenderPullInputBlock) noexcept override;

private:
    friend class AUAudioUnit;
    using VLBufferedKernelUnit::VLBufferedKernelUnit;

    bool acceptsCourse(int course, const char* operation) const;
};
