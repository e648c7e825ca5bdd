#pragma once

#include "framework/Common/Nodes/Generators/Polysynths/VLPolyphonicDSPKernel.hpp"
#include "framework/core/BufferedInputBus.hpp"
#include "framework/core/VLAudioUnit.hpp"

#include <array>
#include <cstdint>
#include <memory>

// The unit base of the polyphonic instruments (oscillator banks and filter synths): the
// member's kernel, reached through `kernelPtr`, the parameter tree built from the kernel's
// table, the direct setters, the note calls, and the render block that hands the kernel
// zero-filled output buffers and runs its cycle. Control thread unless said.
class VLPolyphonicAudioUnit : public VLAudioUnit {
public:
    // The kernel has been reset once (at construction for some members, else at the first
    // allocation of render resources): nodes then send values through the tree.
    bool isSetUp() const override { return kernelPtr_ != nullptr && kernelPtr_->isResetted(); }

    // The direct setter of `address`: held to the setter's range, in force from the next
    // render call without a ramp. Any thread.
    void setValue(AUParameterAddress address, float value);
    // The value the direct setter of `address` last held, 0 before the first. Any thread.
    float value(AUParameterAddress address) const noexcept;

    // Note calls; note numbers above 127 are ignored. Any thread.
    void startNote(std::uint8_t note, std::uint8_t velocity) { kernelPtr_->startNote(note, velocity); }
    void startNote(std::uint8_t note, std::uint8_t velocity, float frequency) {
        kernelPtr_->startNote(note, velocity, frequency);
    }
    void stopNote(std::uint8_t note) { kernelPtr_->stopNote(note); }

    // Allocation: the base's, then the output memory, the kernel's init at the output bus's
    // format and its reset; from then on note calls and setters queue for the render thread.
    std::expected<void, Error> allocateRenderResources() override;
    void deallocateRenderResources() override;

    VLPolyphonicDSPKernel* kernelPtr() const noexcept { return kernelPtr_; }

protected:
    using VLAudioUnit::VLAudioUnit;

    // Ramp duration, the kernel's init at the default format, output memory, and the tree
    // of the kernel's table with its observer and provider.
    void createParameters() override;
    // Gives the unit its kernel; a member unit's constructor calls it first.
    void setKernelPtr(VLPolyphonicDSPKernel* kernel, std::span<const VLPolyphonicParameter> table) noexcept {
        kernelPtr_ = kernel;
        table_ = table;
    }
    // Silences every voice (the units with a `reset`).
    void resetKernel() { kernelPtr_->requestReset(); }

    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

private:
    VLPolyphonicDSPKernel* kernelPtr_ = nullptr;
    std::span<const VLPolyphonicParameter> table_;
    BufferedOutputBus outputBusBuffer_;
    std::array<std::atomic<float>, kPolyphonicAddressCount> setterValues_{};
};

// A named direct setter of a unit and its getter: a thin call of `setValue`/`value` with the
// parameter's address, so every named setter takes the address setter's clamped path. Any thread.
#define VL_POLYPHONIC_UNIT_VALUE(name, Name, address)                     \
    float name() const noexcept { return this->value(address); }          \
    void set##Name(float v) { this->setValue(address, v); }
// The same for a value of the family whose addresses the class names `A`.
#define VL_POLYPHONIC_UNIT_FAMILY_VALUE(name, Name) VL_POLYPHONIC_UNIT_VALUE(name, Name, A::name)

// A member unit over its family's unit base `Base`: its kernel held by value. `Kernel` names
// its table (`Kernel::table`), its number of wave tables (`Kernel::kTableCount`, 0 to 4) and
// whether the unit offers `reset` (`Kernel::kUnitResets`).
template <class Kernel, class Base = VLPolyphonicAudioUnit>
class VLPolyphonicInstrumentUnit : public Base {
public:
    using KernelType = Kernel;

    Kernel& kernel() noexcept { return kernel_; }

    // One table: a new table of `size` samples, and one sample of it (an index past the
    // table is ignored). Sounding voices keep the table they started with. Control thread.
    void setupWaveform(std::uint32_t size)
        requires(Kernel::kTableCount == 1)
    {
        kernel_.tables().setup(0, size);
    }
    void setWaveformValue(float value, std::uint32_t index)
        requires(Kernel::kTableCount == 1)
    {
        kernel_.tables().write(0, index, value);
    }
    // Numbered tables: table numbers above 3 and indexes past a table are ignored. Control thread.
    void setupWaveform(std::uint32_t table, std::uint32_t size)
        requires(Kernel::kTableCount > 1)
    {
        kernel_.tables().setup(table, size);
    }
    void setWaveform(std::uint32_t table, float value, std::uint32_t index)
        requires(Kernel::kTableCount > 1)
    {
        kernel_.tables().write(table, index, value);
    }
    // The sample count of a table, 0 without one. Control thread.
    std::size_t waveformSize(std::uint32_t table = 0) const noexcept { return kernel_.tables().size(table); }

    // Silences every voice at once. Any thread.
    void reset()
        requires(Kernel::kUnitResets)
    {
        this->resetKernel();
    }

protected:
    VLPolyphonicInstrumentUnit(const AudioComponentDescription& description, AudioComponentInstantiationOptions options)
        : Base(description, options) {
        this->setKernelPtr(&kernel_, Kernel::table);
    }

private:
    friend class AUAudioUnit;
    Kernel kernel_;
};
