#pragma once

#include "framework/core/VLAudioUnitBase.hpp"
#include "framework/core/VLParameterFactory.hpp"

#include <cstdint>
#include <vector>

// The unit of a node-kit family: makes its kernel with `makeDSP(channelCount,
// sampleRate)`, builds its tree from the family's table (`Parameters::table`), sets
// each parameter to its default through the tree (so the kernel's targets get the
// same defaults) and processes in place. `Base` is `VLAudioUnitBase` or
// `VLGeneratorAudioUnitBase`.
//
// A unit with nothing of its own is an alias of an instance; a unit with more is a
// thin subclass that adds only that.
template <class ParameterTable, VLDSPBase* (*makeDSP)(int, double), class Base = VLAudioUnitBase>
class VLNodeAudioUnit : public Base {
public:
    using Parameters = ParameterTable;

    VLDSPBase* initDSP(double sampleRate, std::uint32_t channelCount) override {
        return makeDSP(static_cast<int>(channelCount), sampleRate);
    }
    bool canProcessInPlace() const override { return true; }

    // Written by the node; the kernel holds the length it glides with. Control thread.
    double rampDuration = 0.0;

protected:
    using Base::Base;

    // The rows the tree is built from; a unit whose ranges are settings overrides it. Control thread.
    virtual std::vector<VLNodeParameter> parameterRows() const {
        return {std::begin(Parameters::table), std::end(Parameters::table)};
    }

    // The base's construction, then the tree of `parameterRows` at its defaults. Control thread.
    std::expected<void, Error> initWithComponentDescription() override {
        if (auto base = Base::initWithComponentDescription(); !base) return base;
        const std::vector<VLNodeParameter> rows = parameterRows();
        auto tree = VLParameterFactory::treeWithTable(rows);
        this->setParameterTree(tree);
        VLParameterFactory::setDefaultValues(*tree, rows);
        return {};
    }

private:
    friend class AUAudioUnit;
};
