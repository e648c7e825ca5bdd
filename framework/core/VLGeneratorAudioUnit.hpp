#pragma once

#include "framework/core/VLGeneratorAudioUnitBase.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

#include <expected>

// The unit of a generator family of the node kit: the kit's unit over the generator base
// (no input bus; table and trigger commands reach the kernel). A factory that gives no
// kernel fails the construction with -10875 instead of leaving a unit without one.
template <class ParameterTable, VLDSPBase* (*makeDSP)(int, double)>
class VLGeneratorAudioUnit : public VLNodeAudioUnit<ParameterTable, makeDSP, VLGeneratorAudioUnitBase> {
    using Kit = VLNodeAudioUnit<ParameterTable, makeDSP, VLGeneratorAudioUnitBase>;

protected:
    using Kit::Kit;

    // Control thread.
    std::expected<void, Error> initWithComponentDescription() override {
        if (auto built = Kit::initWithComponentDescription(); !built) return built;
        if (this->dsp() == nullptr)
            return std::unexpected(Error::withStatus(AUStatus::failedInitialization, "the kernel factory gave no kernel"));
        return {};
    }

private:
    friend class AUAudioUnit;
};
