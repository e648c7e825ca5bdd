// The desktop's two transports side by side: the ALSA sequencer and the JACK server, each
// started when it is there. Every endpoint of another program belongs to the transport that
// reported it (its driver-owner property names it), so connections and packets go to that
// one; our virtual endpoints are published on both.

#include "platform/coremidi/MIDIBackendFactory.hpp"
#include "platform/coremidi/MIDIServer.hpp"

#include <atomic>
#include <vector>

namespace platform {

namespace {

class MIDICombinedBackend final : public MIDIBackend {
public:
    ~MIDICombinedBackend() override { stop(); }

    // The kind of the one transport that started, or both.
    MIDIBackendKind kind() const noexcept override { return kind_.load(std::memory_order_acquire); }

    bool start(MIDIServer& server, const std::string& programName) override {
        server_ = &server;
        for (auto make : {&makeALSAMIDIBackend, &makeJACKMIDIBackend}) {
            auto part = make();
            if (part && part->start(server, programName)) parts_.push_back(std::move(part));
        }
        if (parts_.size() == 1) kind_.store(parts_.front()->kind(), std::memory_order_release);
        return !parts_.empty();
    }

    void stop() override {
        for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) (*it)->stop();
        parts_.clear();
    }

    OSStatus connectSource(const std::string& sourceKey) override {
        MIDIBackend* part = owner(sourceKey);
        return part ? part->connectSource(sourceKey) : kMIDIUnknownEndpoint;
    }

    OSStatus disconnectSource(const std::string& sourceKey) override {
        MIDIBackend* part = owner(sourceKey);
        return part ? part->disconnectSource(sourceKey) : kMIDIUnknownEndpoint;
    }

    OSStatus send(const std::string& destinationKey, const MIDIPacketList* list) override {
        MIDIBackend* part = owner(destinationKey);
        return part ? part->send(destinationKey, list) : kMIDIUnknownEndpoint;
    }

    OSStatus createVirtualEndpoint(MIDIEndpointRef endpoint, bool isSource, const std::string& name) override {
        OSStatus first = 0;
        for (auto& part : parts_) {
            const OSStatus status = part->createVirtualEndpoint(endpoint, isSource, name);
            if (first == 0) first = status;
        }
        return first;
    }

    void disposeVirtualEndpoint(MIDIEndpointRef endpoint) override {
        for (auto& part : parts_) part->disposeVirtualEndpoint(endpoint);
    }

    OSStatus publish(MIDIEndpointRef source, const MIDIPacketList* list) override {
        OSStatus first = 0;
        for (auto& part : parts_) {
            const OSStatus status = part->publish(source, list);
            if (first == 0) first = status;
        }
        return first;
    }

private:
    // The started transport that reported the endpoint, or none.
    MIDIBackend* owner(const std::string& key) const {
        const auto endpoint = server_ ? server_->externalEndpoint(key) : std::nullopt;
        std::string driver;
        if (!endpoint || server_->getString(*endpoint, kMIDIPropertyDriverOwner, &driver) != 0) return nullptr;
        const MIDIBackendKind wanted = driver == "ALSA" ? MIDIBackendKind::alsa : MIDIBackendKind::jack;
        if (driver != "ALSA" && driver != "JACK") return nullptr;
        for (const auto& part : parts_)
            if (part->kind() == wanted) return part.get();
        return nullptr;
    }

    MIDIServer* server_ = nullptr;
    std::atomic<MIDIBackendKind> kind_{MIDIBackendKind::alsaAndJack};
    std::vector<std::unique_ptr<MIDIBackend>> parts_;
};

} // namespace

std::unique_ptr<MIDIBackend> makeCombinedMIDIBackend() { return std::make_unique<MIDICombinedBackend>(); }

} // namespace platform
