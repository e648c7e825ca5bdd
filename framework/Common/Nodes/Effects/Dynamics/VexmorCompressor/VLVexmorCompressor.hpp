#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorAudioUnit.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectNode.hpp"

#include <memory>

// The tube compressor node: every channel through a two-stage arctangent saturation (driven by
// `vorsk`, switched by `vorskIsOn`) and then a soft-knee compressor (`ratio`, `threshold` in dB,
// `attackDuration` and `releaseDuration` in milliseconds). Control thread.
class VLVexmorCompressor : public VLOlderEffectNode<VLVexmorCompressor, VLVexmorCompressorAudioUnit, 5> {
public:
    // The initialiser its failure log lines name.
    static constexpr const char* kInitialiser = "init(_:ratio:threshold:attackDuration:releaseDuration:vorsk:vorskIsOn:)";
    static constexpr const char* kClassName = "VLVexmorCompressor";
    static constexpr const char* kIdentifiers[5] = {"ratio", "threshold", "attackDuration", "releaseDuration",
                                                    "vorsk"};

    // Effect "dldr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static std::shared_ptr<VLVexmorCompressor> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                      double ratio = 1.0, double threshold = 0.0,
                                                      double attackDuration = 0.1, double releaseDuration = 0.1,
                                                      double vorsk = 0.1, bool vorskIsOn = true);

    const std::shared_ptr<AUParameter>& ratioParameter() const noexcept { return parameter(0); }
    const std::shared_ptr<AUParameter>& thresholdParameter() const noexcept { return parameter(1); }
    const std::shared_ptr<AUParameter>& attackDurationParameter() const noexcept { return parameter(2); }
    const std::shared_ptr<AUParameter>& releaseDurationParameter() const noexcept { return parameter(3); }
    const std::shared_ptr<AUParameter>& vorskParameter() const noexcept { return parameter(4); }

    double ratio() const noexcept { return value(0); }
    void setRatio(double v) { setValue(0, v); }
    double threshold() const noexcept { return value(1); }
    void setThreshold(double v) { setValue(1, v); }
    double attackDuration() const noexcept { return value(2); }
    void setAttackDuration(double v) { setValue(2, v); }
    double releaseDuration() const noexcept { return value(3); }
    void setReleaseDuration(double v) { setValue(3, v); }
    double vorsk() const noexcept { return value(4); }
    void setVorsk(double v) { setValue(4, v); }
    // The saturation stage on or off; sent every time.
    bool vorskIsOn() const noexcept { return vorskIsOn_; }
    void setVorskIsOn(bool on) {
        if (internalAU()) internalAU()->setVorskIsOn(on);
        vorskIsOn_ = on;
    }

private:
    friend class VLOlderEffectNode<VLVexmorCompressor, VLVexmorCompressorAudioUnit, 5>;
    VLVexmorCompressor() : VLOlderEffectNode({1.0, 0.0, 0.1, 0.1, 0.1}) {}

    bool vorskIsOn_ = true;
};
