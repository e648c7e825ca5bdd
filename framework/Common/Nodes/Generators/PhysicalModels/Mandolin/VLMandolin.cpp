/*
 * Turns notes, chords and strums into calls on the mandolin's audio unit. `create` builds the unit
 * and looks up its two tree parameters; later changes of detune and body size take either the
 * unit's direct setter or the tree, depending on whether the unit is set up. Chords and strums are
 * loops or sequences over the single-course `fret` and `pluck`. Each operation tests for a unit
 * first, so a node without one still keeps its values but makes no sound.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Mandolin/VLMandolin.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <cmath>
#include <cstdio>

const AudioComponentDescription& VLMandolin::ComponentDescription() {
    static const AudioComponentDescription description = generatorComponentDescription("mand");
    return description;
}

std::shared_ptr<VLMandolin> VLMandolin::create(double detune, double bodySize) {
    // `make_shared` cannot reach the private constructor, hence the plain `new` handed straight to
    // its owner.
    std::shared_ptr<VLMandolin> node(new VLMandolin());
    node->rampDuration_ = VLSettings::rampDuration();
    node->detune_ = detune;
    node->bodySize_ = bodySize;
    // Registration has to precede instantiation, which finds the unit by this description.
    registerComponent();
    const std::shared_ptr<VLNode> self = node;
    node->internalAU_ = instantiateNodeUnit<VLMandolinAudioUnit>(self, ComponentDescription(), nullptr);
    if (node->internalAU_ && node->internalAU_->parameterTree()) {
        const AUParameterTree& tree = *node->internalAU_->parameterTree();
        node->detuneParameter_ = tree["detune"];
        node->bodySizeParameter_ = tree["bodySize"];
        // The direct setters take the starting values without a glide, so the sound does not slide
        // there from the 1 set when the unit was built.
        node->internalAU_->setDetune(static_cast<float>(detune));
        node->internalAU_->setBodySize(static_cast<float>(bodySize));
    } else {
        VLLogWrite(__FILE__, "init(detune:bodySize:)", __LINE__, VLLogCategory::general(), OSLogType::info,
                   std::string("Parameter Tree Failed"));
    }
    return node;
}

// Limits are applied below the node: after `setDetune(20)` the node reports 20 while the kernel
// plays at 10. The comparison must come before the assignment, or no change would ever be seen.
void VLMandolin::setDetune(double detune) {
    if (detune != detune_ && internalAU_) {
        if (internalAU_->isSetUp()) {
            if (detuneParameter_) detuneParameter_->setValue(static_cast<AUValue>(detune));
        } else {
            internalAU_->setDetune(static_cast<float>(detune));
        }
    }
    detune_ = detune;
}

// Follows the same path as `setDetune`, but the kernel's upper limit is 3.
void VLMandolin::setBodySize(double bodySize) {
    if (bodySize != bodySize_ && internalAU_) {
        if (internalAU_->isSetUp()) {
            if (bodySizeParameter_) bodySizeParameter_->setValue(static_cast<AUValue>(bodySize));
        } else {
            internalAU_->setBodySize(static_cast<float>(bodySize));
        }
    }
    bodySize_ = bodySize;
}

void VLMandolin::setRampDuration(double seconds) {
    if (internalAU_) internalAU_->setRampDuration(seconds);
    rampDuration_ = seconds;
}

// Note 69 gives 440 Hz and note 60 gives 440 x 2^(-9/12), about 261.6 Hz. Only the tuning changes;
// the course is not plucked.
void VLMandolin::fret(std::uint8_t noteNumber, int course) {
    if (!internalAU_) return;
    const double frequency = 440.0 * std::pow(2.0, (static_cast<double>(noteNumber) - 69.0) / 12.0);
    internalAU_->setFrequency(static_cast<float>(frequency), course);
}

void VLMandolin::pluck(int course, double position, std::uint8_t velocity) {
    if (internalAU_) internalAU_->pluckCourse(course, static_cast<float>(position), velocity);
}

// The four plucks are sent back to back with no delay between them, so the courses are not spread
// out in time as by a moving pick.
void VLMandolin::strum(double position, std::uint8_t velocity) {
    for (int course = 0; course < VLMandolinDSPKernel::kCourseCount; ++course) pluck(course, position, velocity);
}

// Tunes without sounding; follow it with `strum` to hear the chord. Notes 55, 62, 69 and 76 give
// about 196, 293.7, 440 and 659.3 Hz.
void VLMandolin::prepareChord(std::uint8_t course0, std::uint8_t course1, std::uint8_t course2, std::uint8_t course3) {
    fret(course0, 0);
    fret(course1, 1);
    fret(course2, 2);
    fret(course3, 3);
}

void VLMandolin::printCurrentValuesAsPreset() const {
    char detune[32], bodySize[32];
    // Three decimals are kept, so 0.5034 is logged as 0.503.
    std::snprintf(detune, sizeof detune, "%0.3f", detune_);
    std::snprintf(bodySize, sizeof bodySize, "%0.3f", bodySize_);
    const char* function = "printCurrentValuesAsPreset()";
    const auto write = [&](const std::string& line) {
        VLLogWrite(__FILE__, function, __LINE__, VLLogCategory::general(), OSLogType::info, line);
    };
    write("public func presetSomeNewMandolin() {");
    write(std::string("    detune = ") + detune);
    write(std::string("    bodySize = ") + bodySize);
    write("}\n");
}
