#pragma once

#include "framework/core/Operations/VLOperationGeneratorDSPKernel.hpp"
#include "framework/core/VLBufferedKernelUnit.hpp"

#include <string>
#include <vector>

// The operation generator's unit (an older-kind unit holding its kernel): no published
// parameters, one output bus, fourteen parameter and trigger slots. A program handed over
// compiles on the caller's thread and starts at the next render cycle; a text that does not
// compile is logged and the previous program keeps running. Control thread, but the render.
class VLOperationGeneratorAudioUnit final : public VLBufferedKernelUnit<VLOperationGeneratorDSPKernel> {
public:
    void setSporth(const std::string& text);
    // Slot 0 to 13; any other number is logged and ignored. Any thread but logging.
    void trigger(int slot);
    std::vector<double> parameters() const;
    // The first fourteen values (more are logged and ignored); missing slots become 0.
    void setParameters(const std::vector<double>& values);
    void addCustomUgen(const std::shared_ptr<VLCustomUgen>& ugen) { kernel_.addCustomUgen(ugen); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.started.load(); }

protected:
    void createParameters() override;
    // Logs a program that does not compile at this allocation.
    void didAllocate() override;

private:
    friend class AUAudioUnit;
    using VLBufferedKernelUnit::VLBufferedKernelUnit;
};
