#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicAudioUnit.hpp"
#include "framework/Common/Nodes/VLPolyphonicNode.hpp"
#include "framework/core/VLAudioUnitNode.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One property of a polyphonic instrument node: the unit parameter's address and the field
// of the node's constructor values (`Values`, whose field initialisers are the values of the
// argument-less constructor) that holds it.
template <class Values>
struct VLPolyphonicProperty {
    AUParameterAddress address;
    double Values::* value;
};

// The constructor values of a node: `LIST(X)` names every property in constructor order as
// `X(name, Family, initial)`, `Family::name` being its address. `VL_POLYPHONIC_PARAMETERS`
// declares the values' struct (one field per property, initialised to its argument-less
// value, for designated initialisers); `VL_POLYPHONIC_NODE_VALUES`, inside the node, names it
// `Parameters` and declares the node's `kProperties`.
#define VL_POLYPHONIC_VALUE_FIELD(name, Family, initial) double name = initial;
#define VL_POLYPHONIC_VALUE_PROPERTY(name, Family, initial) {Family::name, &Parameters::name},
#define VL_POLYPHONIC_PARAMETERS(Name, LIST) \
    struct Name {                            \
        LIST(VL_POLYPHONIC_VALUE_FIELD)      \
    };
#define VL_POLYPHONIC_NODE_VALUES(Name, LIST) \
    using Parameters = Name;                  \
    static constexpr VLPolyphonicProperty<Parameters> kProperties[] = {LIST(VL_POLYPHONIC_VALUE_PROPERTY)};

// The node of a polyphonic instrument (oscillator bank or filter synth), written once for
// every member. `Self` names `kClassName`, `kUnitClassName`, `kInitialiser` (the full
// constructor's signature, for its messages), `ComponentDescription()`, `Parameters` and
// `kProperties` (its constructor values and properties, `VL_POLYPHONIC_NODE_VALUES`).
//
// Construction registers the unit class (right before instantiating it, so the latest
// registration of a description shared by two families wins), instantiates the unit, hands
// over the wave tables, finds each property's tree parameter and sends every value through
// the unit's direct setter. A unit of another class than the node's is no unit: the node
// logs the class it expected. A node without a unit or tree logs "Parameter Tree Failed".
//
// Property rule: an equal value is only kept; otherwise, with a unit, the value goes through
// its tree parameter once the unit is set up (ramped over the unit's ramp duration) and
// through the direct setter before (at once). The node clamps nothing. Control thread.
template <class Self, class Unit>
class VLPolyphonicInstrumentNode : public VLPolyphonicNode, public VLComponent<Self, Unit> {
public:
    const std::shared_ptr<Unit>& internalAU() const noexcept { return internalAU_; }

    // Seconds over which changes through the tree glide; sent to the unit every time.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds) {
        if (internalAU_) internalAU_->setRampDuration(seconds);
        rampDuration_ = seconds;
    }

    // Starts the note's voice at `frequency`; the channel is not used, note numbers above
    // 127 are ignored. Any thread.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, double frequency, std::uint8_t) override {
        if (internalAU_ && noteNumber < 128)
            internalAU_->startNote(noteNumber, velocity, static_cast<float>(frequency));
    }
    using VLPolyphonicNode::play;
    // Releases the note's voice. Any thread.
    void stop(std::uint8_t noteNumber) override {
        if (internalAU_ && noteNumber < 128) internalAU_->stopNote(noteNumber);
    }

    // The last value set for `address`, and the property rule.
    double value(AUParameterAddress address) const noexcept { return values_[address]; }
    void setValue(AUParameterAddress address, double value) {
        if (value != values_[address] && internalAU_) {
            if (!internalAU_->isSetUp()) internalAU_->setValue(address, static_cast<float>(value));
            else if (parameters_[address]) parameters_[address]->setValue(static_cast<AUValue>(value));
        }
        values_[address] = value;
    }
    // The tree parameter of `address`; null without a unit, tree or such parameter.
    const std::shared_ptr<AUParameter>& parameter(AUParameterAddress address) const noexcept {
        return parameters_[address];
    }

protected:
    // Stores the constructor values; nothing reaches a unit before `instantiate`.
    template <class Values>
    explicit VLPolyphonicInstrumentNode(const Values& values) {
        for (const auto& p : Self::kProperties) values_[p.address] = values.*p.value;
    }

    // Registers and instantiates the unit, runs `prepare(unit)` in the completion (the table
    // upload) and sends every value. Control thread.
    template <class Prepare>
    void instantiate(Prepare&& prepare) {
        const VLNodeLogSite site{Self::kClassName, Self::kInitialiser, __LINE__};
        Self::registerComponent();
        std::weak_ptr<VLPolyphonicInstrumentNode> weak =
            std::shared_ptr<VLPolyphonicInstrumentNode>(this->shared_from_this(), this);
        bool foreign = false;
        AVAudioUnit::instantiate(Self::ComponentDescription(), 0,
                                 [&](std::shared_ptr<AVAudioUnit> avUnit, std::optional<Error>) {
                                     if (!avUnit) return;
                                     VLManager::engine()->attach(avUnit);
                                     auto self = weak.lock();
                                     if (!self) return;
                                     self->setAvAudioUnit(avUnit);
                                     self->setAvAudioNode(avUnit);
                                     self->setMidiInstrument(
                                         std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(avUnit));
                                     self->internalAU_ = std::dynamic_pointer_cast<Unit>(avUnit->auAudioUnit());
                                     foreign = !self->internalAU_ && avUnit->auAudioUnit();
                                     if (self->internalAU_) prepare(*self->internalAU_);
                                 });
        if (foreign)
            VLNodeLog(site, std::string("Error: the instantiated unit is not a ") + Self::kUnitClassName);
        if (!internalAU_ || !internalAU_->parameterTree()) {
            VLNodeLog(site, "Parameter Tree Failed");
            return;
        }
        const AUParameterTree& tree = *internalAU_->parameterTree();
        for (const auto& p : Self::kProperties)
            parameters_[p.address] = tree[identifierOf(p.address)];
        for (const auto& p : Self::kProperties)
            internalAU_->setValue(p.address, static_cast<float>(values_[p.address]));
    }
    void instantiate() {
        instantiate([](Unit&) {});
    }

    // Writes `table`'s samples into the unit's table `number` (one table: number 0), as many
    // as fit; a longer table is logged. Control thread.
    void writeTable(const VLTable& table, std::uint32_t number) {
        if (!internalAU_) return;
        const std::size_t size = internalAU_->waveformSize(number);
        const std::size_t count = std::min(static_cast<std::size_t>(table.count()), size);
        if (static_cast<std::size_t>(table.count()) > size)
            VLLog("Error: the wave table has " + std::to_string(table.count()) + " samples; the unit's holds " +
                  std::to_string(size) + ", so only those are written");
        for (std::size_t i = 0; i < count; ++i) {
            if constexpr (Unit::KernelType::kTableCount == 1)
                internalAU_->setWaveformValue(table[static_cast<int>(i)], static_cast<std::uint32_t>(i));
            else
                internalAU_->setWaveform(number, table[static_cast<int>(i)], static_cast<std::uint32_t>(i));
        }
    }

    // Hands a new unit its first table `number`: its size, then every sample. Control thread.
    static void uploadTable(Unit& unit, const VLTable& table, std::uint32_t number) {
        const auto size = static_cast<std::uint32_t>(std::max(table.count(), 0));
        if constexpr (Unit::KernelType::kTableCount == 1) {
            unit.setupWaveform(size);
            for (std::uint32_t i = 0; i < size; ++i) unit.setWaveformValue(table[static_cast<int>(i)], i);
        } else {
            unit.setupWaveform(number, size);
            for (std::uint32_t i = 0; i < size; ++i) unit.setWaveform(number, table[static_cast<int>(i)], i);
        }
    }

    // The sine of the argument-less constructors: one cycle of 4096 points.
    static std::shared_ptr<VLTable> sineTable() { return std::make_shared<VLTable>(VLTableType::sine, 0.0f, 4096); }

private:
    static const char* identifierOf(AUParameterAddress address) {
        for (const VLPolyphonicParameter& row : Unit::KernelType::table)
            if (row.tree.address == address) return row.tree.identifier;
        return "";
    }

    std::shared_ptr<Unit> internalAU_;
    std::array<std::shared_ptr<AUParameter>, kPolyphonicAddressCount> parameters_{};
    std::array<double, kPolyphonicAddressCount> values_{};
    double rampDuration_ = VLSettings::rampDuration();
};

// The wave-table node forms: one table (`waveform`) or four of one length (`waveformArray`).
template <class Self, class Unit>
class VLSingleTableInstrumentNode : public VLPolyphonicInstrumentNode<Self, Unit> {
public:
    // The table; a new one (not null) overwrites the unit's samples, as many as fit.
    const std::shared_ptr<VLTable>& waveform() const noexcept { return waveform_; }
    void setWaveform(std::shared_ptr<VLTable> table) {
        if (table) this->writeTable(*table, 0);
        waveform_ = std::move(table);
    }

protected:
    template <class Values>
    VLSingleTableInstrumentNode(std::shared_ptr<VLTable> table, const Values& values)
        : VLPolyphonicInstrumentNode<Self, Unit>(values), waveform_(std::move(table)) {}

    void instantiateWithTable() {
        const std::shared_ptr<VLTable> table = waveform_;
        this->instantiate([&table](Unit& unit) {
            if (table) VLSingleTableInstrumentNode::uploadTable(unit, *table, 0);
        });
    }

private:
    std::shared_ptr<VLTable> waveform_;
};

template <class Self, class Unit>
class VLMorphingInstrumentNode : public VLPolyphonicInstrumentNode<Self, Unit> {
public:
    static constexpr std::size_t kTableCount = 4;

    // The four tables; a new list of four tables of one length overwrites the unit's samples,
    // any other list is kept and logged, and sends nothing.
    const std::vector<std::shared_ptr<VLTable>>& waveformArray() const noexcept { return waveformArray_; }
    void setWaveformArray(std::vector<std::shared_ptr<VLTable>> tables) {
        if (fits(tables))
            for (std::size_t i = 0; i < kTableCount; ++i) this->writeTable(*tables[i], static_cast<std::uint32_t>(i));
        waveformArray_ = std::move(tables);
    }

    // The argument-less tables: triangle, square, sine, sawtooth of 4096 points.
    static std::vector<std::shared_ptr<VLTable>> defaultTables() {
        std::vector<std::shared_ptr<VLTable>> tables;
        for (VLTableType type : {VLTableType::triangle, VLTableType::square, VLTableType::sine, VLTableType::sawtooth})
            tables.push_back(std::make_shared<VLTable>(type, 0.0f, 4096));
        return tables;
    }

protected:
    template <class Values>
    VLMorphingInstrumentNode(std::vector<std::shared_ptr<VLTable>> tables, const Values& values)
        : VLPolyphonicInstrumentNode<Self, Unit>(values), waveformArray_(std::move(tables)) {}

    void instantiateWithTables() {
        const std::vector<std::shared_ptr<VLTable>> tables = waveformArray_;
        const bool usable = fits(tables);
        this->instantiate([&](Unit& unit) {
            if (!usable) return;
            for (std::size_t i = 0; i < kTableCount; ++i)
                VLMorphingInstrumentNode::uploadTable(unit, *tables[i], static_cast<std::uint32_t>(i));
        });
    }

private:
    // Four tables of one length, none missing or empty; otherwise logged.
    static bool fits(const std::vector<std::shared_ptr<VLTable>>& tables) {
        bool ok = tables.size() == kTableCount;
        for (const auto& table : tables)
            ok = ok && table && table->count() > 0 && table->count() == tables.front()->count();
        if (!ok)
            VLLog("Error: a morphing instrument takes four wave tables of one length; it was given " +
                  std::to_string(tables.size()) + (tables.size() == kTableCount ? " of different lengths" : ""));
        return ok;
    }

    std::vector<std::shared_ptr<VLTable>> waveformArray_;
};
