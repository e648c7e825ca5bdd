// The JACK MIDI backend: other clients' MIDI ports are our sources and
// destinations; our connections and virtual endpoints are MIDI ports of one
// JACK client of our own.
//
// The process callback only moves bytes between JACK's port buffers and
// lock-free ring buffers; a thread of the backend turns incoming bytes into
// deliveries of the server and rescans the port list after registrations.

#include "platform/coremidi/MIDIBackendFactory.hpp"
#include "platform/coremidi/MIDIServer.hpp"
#include "platform/foundation/JackClientOpening.hpp"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <semaphore.h>
#include <set>
#include <thread>
#include <time.h>

namespace platform {

namespace {

constexpr std::size_t kMaxSlots = 128;
constexpr std::size_t kIncomingBytes = 1 << 18;
constexpr std::size_t kOutgoingBytes = 1 << 16;

struct IncomingHeader {
    std::uint32_t slot;
    std::uint32_t size;
    std::uint64_t timeStamp;
};

struct OutgoingHeader {
    std::uint32_t size;
    std::uint64_t timeStamp; // host-clock nanoseconds; 0: as soon as possible
};

// One MIDI port of our client.
struct Slot {
    std::atomic<bool> active{false};
    bool inUse = false;             // a connection or virtual endpoint holds it; else a spare port
    jack_port_t* port = nullptr;
    bool isInput = false;
    MIDIEndpointRef endpoint = 0;   // the external source it reads, or our virtual endpoint
    bool isVirtual = false;
    std::string peer;               // the external port it is connected to
    bool pending = false;           // the connection to `peer` is still to be made
    jack_ringbuffer_t* outgoing = nullptr;
    std::mutex writeMutex;          // senders of the outgoing ring
};

std::string jackPortShortName(const std::string& fullName) {
    auto colon = fullName.find(':');
    return colon == std::string::npos ? fullName : fullName.substr(colon + 1);
}

std::string jackClientName(const std::string& fullName) {
    auto colon = fullName.find(':');
    return colon == std::string::npos ? std::string() : fullName.substr(0, colon);
}

class JACKMIDIBackend final : public MIDIBackend {
public:
    ~JACKMIDIBackend() override { stop(); }

    MIDIBackendKind kind() const noexcept override { return MIDIBackendKind::jack; }

    bool start(MIDIServer& server, const std::string& programName) override {
        client_ = openJackClientPatiently(programName.c_str());
        if (!client_) return false;
        server_ = &server;
        incoming_ = jack_ringbuffer_create(kIncomingBytes);
        sem_init(&wake_, 0, 0);
        jack_set_process_callback(client_, &JACKMIDIBackend::process, this);
        jack_set_port_registration_callback(client_, &JACKMIDIBackend::portRegistered, this);
        jack_on_shutdown(client_, &JACKMIDIBackend::shutdown, this);
        const auto wallNs = MIDIServer::now();
        clockOffsetNs_ = static_cast<std::int64_t>(wallNs) - static_cast<std::int64_t>(jack_get_time()) * 1000;
        sampleRate_ = jack_get_sample_rate(client_);
        jack_set_sample_rate_callback(client_, &JACKMIDIBackend::sampleRateChanged, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
            return false;
        }
        running_ = true;
        rescan();
        worker_ = std::thread([this] { work(); });
        return true;
    }

    void stop() override {
        if (!client_) return;
        running_ = false;
        sem_post(&wake_);
        if (worker_.joinable()) worker_.join();
        jack_deactivate(client_);
        for (auto& slot : slots_) {
            slot.active = false;
            slot.inUse = false;
            if (slot.outgoing) jack_ringbuffer_free(slot.outgoing);
            slot.outgoing = nullptr;
            slot.port = nullptr;
        }
        jack_client_close(client_);
        client_ = nullptr;
        jack_ringbuffer_free(incoming_);
        incoming_ = nullptr;
        sem_destroy(&wake_);
        server_ = nullptr;
    }

    OSStatus connectSource(const std::string& sourceKey) override {
        auto endpoint = server_->externalEndpoint(sourceKey);
        if (!endpoint) return kMIDIUnknownEndpoint;
        std::lock_guard lock(mutex_);
        Slot* slot = openSlot(true, "in_" + std::to_string(++portCounter_), *endpoint, false);
        if (!slot) return kMIDIServerStartErr;
        slot->peer = sourceKey;
        return connectOrWait(*slot) ? 0 : kMIDINoConnection;
    }

    OSStatus disconnectSource(const std::string& sourceKey) override {
        std::lock_guard lock(mutex_);
        for (auto& slot : slots_)
            if (slot.inUse && slot.isInput && !slot.isVirtual && slot.peer == sourceKey) closeSlot(slot);
        return 0;
    }

    OSStatus send(const std::string& destinationKey, const MIDIPacketList* list) override {
        Slot* slot = nullptr;
        {
            std::lock_guard lock(mutex_);
            for (auto& candidate : slots_)
                if (candidate.inUse && !candidate.isInput && !candidate.isVirtual && candidate.peer == destinationKey)
                    slot = &candidate;
            if (!slot) {
                slot = openSlot(false, "out_" + std::to_string(++portCounter_), 0, false);
                if (!slot) return kMIDIServerStartErr;
                slot->peer = destinationKey;
                if (!connectOrWait(*slot)) return kMIDINoConnection;
            }
        }
        return queueOutgoing(*slot, list);
    }

    OSStatus createVirtualEndpoint(MIDIEndpointRef endpoint, bool isSource, const std::string& name) override {
        std::lock_guard lock(mutex_);
        std::string portName = name;
        for (int n = 2; jack_port_by_name(client_, (std::string(jack_get_client_name(client_)) + ":" + portName).c_str());
             ++n)
            portName = name + " " + std::to_string(n);
        Slot* slot = openSlot(!isSource, portName, endpoint, true);
        return slot ? 0 : kMIDIServerStartErr;
    }

    void disposeVirtualEndpoint(MIDIEndpointRef endpoint) override {
        std::lock_guard lock(mutex_);
        for (auto& slot : slots_)
            if (slot.inUse && slot.isVirtual && slot.endpoint == endpoint) closeSlot(slot);
    }

    OSStatus publish(MIDIEndpointRef source, const MIDIPacketList* list) override {
        Slot* slot = nullptr;
        {
            std::lock_guard lock(mutex_);
            for (auto& candidate : slots_)
                if (candidate.inUse && candidate.isVirtual && !candidate.isInput && candidate.endpoint == source)
                    slot = &candidate;
        }
        return slot ? queueOutgoing(*slot, list) : kMIDIUnknownEndpoint;
    }

private:
    // mutex_ held. A spare port of the same direction is renamed and reused before a new one is
    // registered: libjack walks its client's port list on its notification thread without a lock,
    // so a port unregistered while the client runs can free a node under that walk.
    Slot* openSlot(bool isInput, const std::string& name, MIDIEndpointRef endpoint, bool isVirtual) {
        Slot* chosen = nullptr;
        for (auto& slot : slots_)
            if (!slot.inUse && slot.port && slot.isInput == isInput &&
                jack_port_rename(client_, slot.port, name.c_str()) == 0) {
                chosen = &slot;
                break;
            }
        if (!chosen) {
            for (auto& slot : slots_) {
                if (slot.port) continue;
                slot.port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                               isInput ? JackPortIsInput : JackPortIsOutput, 0);
                if (!slot.port) return nullptr;
                chosen = &slot;
                break;
            }
        }
        if (!chosen) return nullptr;
        Slot& slot = *chosen;
        slot.inUse = true;
        slot.isInput = isInput;
        slot.endpoint = endpoint;
        slot.isVirtual = isVirtual;
        slot.peer.clear();
        if (!isInput && !slot.outgoing) slot.outgoing = jack_ringbuffer_create(kOutgoingBytes);
        if (slot.outgoing) jack_ringbuffer_reset(slot.outgoing);
        slot.active = true;
        return &slot;
    }

    // mutex_ held. The process callback stops using the slot before its port is disconnected and
    // renamed as a spare; the port itself stays registered until the client closes.
    void closeSlot(Slot& slot) {
        slot.active = false;
        slot.pending = false;
        waitForCycles(2);
        jack_port_disconnect(client_, slot.port);
        jack_port_rename(client_, slot.port, (std::string(slot.isInput ? "spare_in_" : "spare_out_") +
                                              std::to_string(++spareCounter_)).c_str());
        slot.inUse = false;
        slot.peer.clear();
        slot.endpoint = 0;
    }

    // mutex_ held. Connects the slot's port with its peer. The server refuses a connection to a
    // port whose client has registered it but is not active yet, as a program that sets up its
    // ports before it activates is for a moment; such a connection waits, and the worker makes it
    // once the client is active. False when the peer's port is gone, with the slot closed.
    bool connectOrWait(Slot& slot) {
        const std::string own = jack_port_name(slot.port);
        const int result = slot.isInput ? jack_connect(client_, slot.peer.c_str(), own.c_str())
                                        : jack_connect(client_, own.c_str(), slot.peer.c_str());
        if (result == 0 || result == EEXIST) {
            slot.pending = false;
            return true;
        }
        if (!jack_port_by_name(client_, slot.peer.c_str())) {
            closeSlot(slot);
            return false;
        }
        slot.pending = true;
        waiting_ = true;
        return true;
    }

    // Makes the connections that wait for their peers' clients to become active.
    void connectWaiting() {
        std::lock_guard lock(mutex_);
        for (auto& slot : slots_)
            if (slot.inUse && slot.pending) connectOrWait(slot);
    }

    void waitForCycles(unsigned cycles) {
        const auto start = cycles_.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (cycles_.load() - start < cycles && std::chrono::steady_clock::now() < deadline && !shutDown_)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    OSStatus queueOutgoing(Slot& slot, const MIDIPacketList* list) {
        std::lock_guard lock(slot.writeMutex);
        if (!slot.outgoing) return kMIDIMessageSendErr;
        const MIDIPacket* packet = list->packet;
        for (std::uint32_t i = 0; i < list->numPackets; ++i) {
            OutgoingHeader header{packet->length, packet->timeStamp};
            if (jack_ringbuffer_write_space(slot.outgoing) < sizeof(header) + packet->length)
                return kMIDIMessageSendErr;
            jack_ringbuffer_write(slot.outgoing, reinterpret_cast<const char*>(&header), sizeof(header));
            jack_ringbuffer_write(slot.outgoing, reinterpret_cast<const char*>(MIDIPacketData(packet)),
                                  packet->length);
            packet = MIDIPacketNext(packet);
        }
        return 0;
    }

    // Render thread of JACK: no lock, no allocation.
    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<JACKMIDIBackend*>(arg);
        const jack_nframes_t cycleStart = jack_last_frame_time(self->client_);
        bool received = false;
        for (std::uint32_t index = 0; index < kMaxSlots; ++index) {
            Slot& slot = self->slots_[index];
            if (!slot.active.load(std::memory_order_acquire)) continue;
            void* buffer = jack_port_get_buffer(slot.port, frames);
            if (slot.isInput) {
                const jack_nframes_t count = jack_midi_get_event_count(buffer);
                for (jack_nframes_t e = 0; e < count; ++e) {
                    jack_midi_event_t event;
                    if (jack_midi_event_get(&event, buffer, e) != 0) continue;
                    const jack_time_t micros = jack_frames_to_time(self->client_, cycleStart + event.time);
                    IncomingHeader header{index, static_cast<std::uint32_t>(event.size),
                                          static_cast<std::uint64_t>(static_cast<std::int64_t>(micros) * 1000 +
                                                                     self->clockOffsetNs_)};
                    if (jack_ringbuffer_write_space(self->incoming_) < sizeof(header) + event.size) break;
                    jack_ringbuffer_write(self->incoming_, reinterpret_cast<const char*>(&header), sizeof(header));
                    jack_ringbuffer_write(self->incoming_, reinterpret_cast<const char*>(event.buffer), event.size);
                    received = true;
                }
            } else {
                jack_midi_clear_buffer(buffer);
                // A connection's events wait until the server's graph carries the connection:
                // written before, they would reach no one.
                if (!slot.isVirtual && jack_port_connected(slot.port) <= 0) continue;
                OutgoingHeader header;
                jack_nframes_t lastFrame = 0;
                while (jack_ringbuffer_read_space(slot.outgoing) >= sizeof(header)) {
                    jack_ringbuffer_peek(slot.outgoing, reinterpret_cast<char*>(&header), sizeof(header));
                    if (jack_ringbuffer_read_space(slot.outgoing) < sizeof(header) + header.size) break;
                    // A time stamp beyond this cycle holds it and everything after it for a later cycle.
                    const jack_nframes_t frame = self->frameFor(header.timeStamp, cycleStart, frames);
                    if (frame >= frames) break;
                    lastFrame = frame > lastFrame ? frame : lastFrame;
                    jack_midi_data_t* out =
                        header.size ? jack_midi_event_reserve(buffer, lastFrame, header.size) : nullptr;
                    if (header.size && !out) break; // full: the rest goes next cycle
                    jack_ringbuffer_read_advance(slot.outgoing, sizeof(header));
                    if (out) jack_ringbuffer_read(slot.outgoing, reinterpret_cast<char*>(out), header.size);
                }
            }
        }
        self->cycles_.fetch_add(1, std::memory_order_release);
        if (received) sem_post(&self->wake_);
        return 0;
    }

    // The frame of this cycle at which a time stamp falls: 0 for now or the past, `frames` or more for later.
    jack_nframes_t frameFor(std::uint64_t timeStamp, jack_nframes_t cycleStart, jack_nframes_t frames) const {
        if (timeStamp == 0) return 0;
        const auto startNs = static_cast<std::int64_t>(jack_frames_to_time(client_, cycleStart)) * 1000 + clockOffsetNs_;
        const auto deltaNs = static_cast<std::int64_t>(timeStamp) - startNs;
        if (deltaNs <= 0) return 0;
        const double frame = static_cast<double>(deltaNs) * 1e-9 * static_cast<double>(sampleRate_);
        return frame >= static_cast<double>(frames) ? frames : static_cast<jack_nframes_t>(frame);
    }

    static int sampleRateChanged(jack_nframes_t rate, void* arg) {
        static_cast<JACKMIDIBackend*>(arg)->sampleRate_ = rate;
        return 0;
    }

    static void portRegistered(jack_port_id_t, int, void* arg) {
        auto* self = static_cast<JACKMIDIBackend*>(arg);
        self->rescanWanted_ = true;
        sem_post(&self->wake_);
    }

    static void shutdown(void* arg) {
        auto* self = static_cast<JACKMIDIBackend*>(arg);
        self->shutDown_ = true;
        for (auto& slot : self->slots_) slot.active = false;
    }

    void work() {
        std::vector<std::uint8_t> bytes;
        while (running_) {
            timespec deadline{};
            clock_gettime(CLOCK_REALTIME, &deadline);
            deadline.tv_nsec += 50'000'000;
            if (deadline.tv_nsec >= 1'000'000'000) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1'000'000'000;
            }
            sem_timedwait(&wake_, &deadline);
            IncomingHeader header;
            while (jack_ringbuffer_read_space(incoming_) >= sizeof(header)) {
                jack_ringbuffer_read(incoming_, reinterpret_cast<char*>(&header), sizeof(header));
                bytes.resize(header.size);
                jack_ringbuffer_read(incoming_, reinterpret_cast<char*>(bytes.data()), header.size);
                const Slot& slot = slots_[header.slot];
                if (slot.isVirtual) server_->deliverToDestination(slot.endpoint, header.timeStamp, bytes.data(), bytes.size());
                else server_->deliverFromSource(slot.endpoint, header.timeStamp, bytes.data(), bytes.size());
            }
            if (rescanWanted_.exchange(false)) rescan();
            if (waiting_.exchange(false)) connectWaiting();
        }
    }

    // Brings the server's list of other clients' MIDI ports up to date.
    void rescan() {
        std::set<std::string> present;
        bool changed = false;
        for (bool isSource : {true, false}) {
            const char** names = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                                isSource ? JackPortIsOutput : JackPortIsInput);
            for (const char** name = names; name && *name; ++name) {
                jack_port_t* port = jack_port_by_name(client_, *name);
                if (!port || jack_port_is_mine(client_, port)) continue;
                std::string fullName = *name;
                std::string key = (isSource ? "out:" : "in:") + fullName;
                present.insert(key);
                if (known_.contains(key)) continue;
                server_->addExternalEndpoint(isSource, fullName, fullName,
                                             {{std::string(kMIDIPropertyDisplayName), jackPortShortName(fullName)},
                                              {std::string(kMIDIPropertyManufacturer), jackClientName(fullName)},
                                              {std::string(kMIDIPropertyDriverOwner), "JACK"}});
                known_.insert(key);
                changed = true;
            }
            if (names) jack_free(names);
        }
        for (auto it = known_.begin(); it != known_.end();) {
            if (present.contains(*it)) {
                ++it;
                continue;
            }
            server_->removeExternalEndpoint(it->substr(it->find(':') + 1));
            it = known_.erase(it);
            changed = true;
        }
        if (changed) server_->notifySetupChanged();
    }

    MIDIServer* server_ = nullptr;
    jack_client_t* client_ = nullptr;
    jack_ringbuffer_t* incoming_ = nullptr;
    std::array<Slot, kMaxSlots> slots_;
    std::mutex mutex_;
    sem_t wake_{};
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> rescanWanted_{false};
    std::atomic<bool> waiting_{false}; // a slot's connection waits for its peer
    std::atomic<bool> shutDown_{false};
    std::atomic<std::uint64_t> cycles_{0};
    std::int64_t clockOffsetNs_ = 0;
    std::atomic<jack_nframes_t> sampleRate_{48000};
    unsigned portCounter_ = 0;
    unsigned spareCounter_ = 0;
    std::set<std::string> known_;
};

} // namespace

std::unique_ptr<MIDIBackend> makeJACKMIDIBackend() { return std::make_unique<JACKMIDIBackend>(); }

} // namespace platform
