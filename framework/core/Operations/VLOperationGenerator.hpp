#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "framework/Common/Operations/VLOperation.hpp"
#include "framework/core/Operations/VLOperationGeneratorAudioUnit.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A generator node whose sound is a program: written by hand or made from an operation graph.
// Its fourteen parameters are the program's registers 0 to 13, which also serve as triggers.
// Starts stopped (silent). Control thread.
class VLOperationGenerator : public VLNode,
                             public VLComponent<VLOperationGenerator, VLOperationGeneratorAudioUnit>,
                             public VLToggleable {
public:
    static constexpr const char* kClassName = "VLOperationGenerator";
    using Operations = std::vector<std::shared_ptr<VLOperation>>;

    // Generator "cstg" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A generator over a new unit running `sporth` with `customUgens` (reached from the text as
    // "_triggerFunction fe").
    static std::shared_ptr<VLOperationGenerator> create(std::string sporth,
                                                        std::vector<std::shared_ptr<VLCustomUgen>> customUgens = {});
    // A generator running the graph the closure makes from the fourteen parameter operations.
    static std::shared_ptr<VLOperationGenerator> createWithOperation(
        const std::function<std::shared_ptr<VLComputedParameter>(const Operations&)>& operation);
    // A generator running one graph per channel (element 0 on channel 0).
    static std::shared_ptr<VLOperationGenerator> createWithChannelCount(
        int channelCount, const std::function<Operations(const Operations&)>& operations);
    // A plain node without a program or unit.
    static std::shared_ptr<VLOperationGenerator> createEmpty();

    const std::shared_ptr<VLOperationGeneratorAudioUnit>& internalAU() const noexcept { return internalAU_; }

    const std::string& sporth() const noexcept { return sporth_; }
    // Stores the text and restarts the node with it.
    void setSporth(std::string text);

    std::vector<std::shared_ptr<VLCustomUgen>> customUgens;

    // The unit's fourteen slots; empty without a unit.
    std::vector<double> parameters() const;
    void setParameters(const std::vector<double>& values);

    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override;
    void stop() override;
    // Makes slot `slot` read 1 for the next render piece (0 to 13; others are logged).
    void trigger(int slot);
    // Stops, hands the unit the custom unit generators and the text, and starts.
    void restart();

protected:
    VLOperationGenerator() = default;
    // Registers the unit class and instantiates the unit with `text` and `ugens`.
    static void construct(const std::shared_ptr<VLOperationGenerator>& node, std::string text,
                          std::vector<std::shared_ptr<VLCustomUgen>> ugens);

private:
    std::shared_ptr<VLOperationGeneratorAudioUnit> internalAU_;
    std::string sporth_;
};
