/*
 * Creates the fader node, sends its gain writes to the unit and schedules shaped gain ramps
 * through an automation object. That object exists only between a successful create and detach, so
 * the automation methods test for it first.
 */
#include "framework/Common/Nodes/Mixing/Fader/VLFader.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <cmath>

const AudioComponentDescription& VLFader::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("fder");
    return description;
}

std::shared_ptr<VLFader> VLFader::create(const std::shared_ptr<VLOutput>& input, double gain, double taper,
                                         double skew, double offset)
{
    std::shared_ptr<VLFader> node(new VLFader(gain, taper, skew, offset));
    // The caller gets a node even on failure, but one without automation.
    if (!node->instantiate(input)) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    // Automation needs the concrete AVAudioUnit; if the cast yields null, the fader works without
    // it.
    if (auto avUnit = std::dynamic_pointer_cast<AVAudioUnit>(node->avAudioUnit()))
        node->parameterAutomation_ = VLParameterAutomation::create(node->internalAU(), avUnit);
    return node;
}

VLFader::~VLFader() { VLLog(std::string("* { VLFader }")); }

void VLFader::setGain(double value)
{
    pushValue(Row::leftGain, value);
    pushValue(Row::rightGain, value);
    // Only this method updates gain_ after construction. Writes to one side and automation leave
    // it alone, so gain() and dB() may differ from what is heard.
    gain_ = value;
}

double VLFader::dB() const { return 20.0 * std::log10(gain_); }

// For example, -20 dB becomes a gain of 0.1.
void VLFader::setDB(double value) { setGain(std::pow(10.0, value / 20.0)); }

void VLFader::startAutomation(const std::optional<AVAudioTime>& at, const std::optional<AVAudioTime>& duration)
{
    if (parameterAutomation_) parameterAutomation_->startAutomationAt(at, duration);
}

void VLFader::stopAutomation()
{
    if (parameterAutomation_) parameterAutomation_->stopAutomation();
}

void VLFader::addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime,
                                 std::uint32_t rampDuration, std::optional<double> taper, std::optional<double> skew,
                                 std::optional<std::uint32_t> offset)
{
    // Missing gain parameters are logged, whereas a missing automation drops the point silently.
    if (!parameter(Row::leftGain) || !parameter(Row::rightGain)) {
        VLLog(std::string("Param addresses aren't valid"));
        return;
    }
    if (!parameterAutomation_) return;
    // All points of one call share the same times and ramp duration. With taper given but skew and
    // offset absent, three points are added: taper, left gain, right gain.
    auto add = [&](const std::shared_ptr<AUParameter>& parameter, double pointValue) {
        if (parameter)
            parameterAutomation_->addPoint(parameter->address(), static_cast<float>(pointValue), sampleTime, anchorTime,
                                           rampDuration);
    };
    // Shape points first: on the same sample they are in place when the gain ramp starts.
    if (taper) add(parameter(Row::taper), *taper);
    if (skew) add(parameter(Row::skew), *skew);
    if (offset) add(parameter(Row::offset), static_cast<double>(*offset));
    add(parameter(Row::leftGain), value);
    add(parameter(Row::rightGain), value);
}

void VLFader::detach()
{
    VLNode::detach();
    // From here on, starting, stopping and adding points do nothing.
    parameterAutomation_.reset();
}
