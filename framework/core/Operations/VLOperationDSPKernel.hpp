#pragma once

#include "framework/core/Operations/VLSporthProgram.hpp"
#include "framework/core/VLSoundpipeKernel.hpp"
#include "platform/audiounit/AURenderEvent.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What the operation generator and effect kernels share: the program text, the custom unit
// generators, the fourteen parameter slots (registers 0 to 13 of the program, one atomic per
// slot) and the compiled program, which compiles on a control thread and reaches the render
// thread at the start of a cycle. Control thread, but where said.
class VLOperationDSPKernel : public VLSoundpipeKernel {
public:
    static constexpr int kSlotCount = 14;

    void startRamp(AUParameterAddress, AUValue, std::uint32_t) noexcept override {}

    // Stores the channel count and rate and compiles the current text into the running
    // program (nothing renders during `init`); a text that does not compile keeps the running
    // program and leaves its message in `compileError`. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    const std::string& compileError() const noexcept { return compileError_; }
    // Releases the running program (the kernel then renders as stopped). Control thread, not rendering.
    void releaseProgram() { programs_.install(nullptr); }

    // Stores `text` and compiles it for the next cycle; the running program stays when the text
    // does not compile. "" on success, else the interpreter's message. Control thread.
    std::string setSporth(const std::string& text);
    // Stores `text` for the next `init` without compiling it. Control thread.
    void storeSporth(const std::string& text) { sporthCode_ = text; }
    const std::string& sporthCode() const noexcept { return sporthCode_; }

    // Adds a unit generator for later compilations; one already added is not added again.
    void addCustomUgen(const std::shared_ptr<VLCustomUgen>& ugen);
    std::size_t customUgenCount() const noexcept { return customUgens_.size(); }

    // The fourteen slots; setting takes the first fourteen values and zeroes the rest. Any thread.
    std::array<float, kSlotCount> parameters() const noexcept;
    void setParameters(std::span<const float> values) noexcept;

    // Frees programs the render thread is done with. Control thread.
    void collectPrograms() { programs_.collect(); }

    std::atomic<bool> started{false};
    std::atomic<bool> resetted{false};

protected:
    // Takes a newly compiled program; the kernels call it when a cycle hands them its buffers.
    // Render thread.
    void beginCycle() noexcept { programs_.take(); }

    // Loads registers 0 to 13 from the slots (a slot whose bit is set in `triggered` reads 1).
    // Render thread.
    void loadRegisters(plumber_data& pd, std::uint32_t triggered) noexcept {
        loadedVersion_ = parameterVersion_.load(std::memory_order_acquire);
        for (int j = 0; j < kSlotCount; ++j)
            pd.p[j] = (triggered >> j) & 1u ? 1.0f : parameters_[j].load(std::memory_order_relaxed);
    }
    // Loads them again only when the slots were set since the last load: registers the program
    // wrote already hold what was written back to their slots. Render thread, each frame.
    void refreshRegisters(plumber_data& pd, std::uint32_t triggered) noexcept {
        if (parameterVersion_.load(std::memory_order_acquire) != loadedVersion_) loadRegisters(pd, triggered);
    }
    // Writes back the registers the program wrote in the frame. Render thread.
    void storeWrittenRegisters(plumber_data& pd) noexcept {
        const std::uint32_t written = pd.writtenRegisters & ((1u << kSlotCount) - 1u);
        pd.writtenRegisters = 0;
        if (written == 0) return;
        for (int j = 0; j < kSlotCount; ++j)
            if ((written >> j) & 1u) parameters_[j].store(pd.p[j], std::memory_order_relaxed);
    }
    // The name every unit generator is registered under, or null for their own names.
    virtual const char* customUgenName() const noexcept = 0;

    std::array<std::atomic<float>, kSlotCount> parameters_{};
    std::atomic<std::uint32_t> parameterVersion_{0}; // counts `setParameters` calls
    std::uint32_t loadedVersion_ = 0;
    VLSporthProgramSlot programs_;

private:
    std::unique_ptr<VLSporthProgram> compile(std::string& error) const;

    std::string sporthCode_;
    std::string compileError_;
    std::vector<VLCustomUgenInfo> customUgens_;
    double rate_ = 44100.0;
};
