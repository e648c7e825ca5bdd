#pragma once

// The collecting state of a system-exclusive message that spans packets.
// Each input keeps its own, so a start byte on one input never swallows the
// bytes of another; a message longer than kMaxBytes is dropped.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class VLMIDISysExCollector {
public:
    static constexpr std::size_t kMaxBytes = 1 << 20;

    // Starts a message with its first bytes; logs "Starting to receive SysEx". The receiving thread.
    void start(std::span<const std::uint8_t> bytes);
    // Ends collecting (the bytes stay); logs "Done receiving SysEx". The receiving thread.
    void stop();
    // Appends bytes; false (and the message dropped, with a logged error) past kMaxBytes. The receiving thread.
    bool append(std::span<const std::uint8_t> bytes);

    bool isReceiving() const noexcept { return receiving_; }
    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }

private:
    bool receiving_ = false;
    std::vector<std::uint8_t> bytes_;
};
