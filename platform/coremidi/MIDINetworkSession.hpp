#pragma once

// The network MIDI session: a holder of its settings with no transport behind
// it. Nothing is opened to the network.

#include <atomic>
#include <cstdint>

enum class MIDINetworkConnectionPolicy : std::uint32_t {
    noOne = 0,
    hostsInContactList = 1,
    anyone = 2,
};

class MIDINetworkSession {
public:
    // The process's session. Any thread.
    static MIDINetworkSession& defaultSession();

    // Whether the session is enabled (only recorded). Any thread.
    bool isEnabled() const noexcept { return enabled_.load(); }
    void setEnabled(bool enabled) noexcept { enabled_.store(enabled); }

    // Who may connect (only recorded). Any thread.
    MIDINetworkConnectionPolicy connectionPolicy() const noexcept { return policy_.load(); }
    void setConnectionPolicy(MIDINetworkConnectionPolicy policy) noexcept { policy_.store(policy); }

private:
    MIDINetworkSession() = default;
    std::atomic<bool> enabled_{false};
    std::atomic<MIDINetworkConnectionPolicy> policy_{MIDINetworkConnectionPolicy::noOne};
};
