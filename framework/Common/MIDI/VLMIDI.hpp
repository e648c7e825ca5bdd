#pragma once

// The framework's MIDI object: the MIDI client, the input ports opened on
// sources, the output port and the destinations it sends to, the two virtual
// endpoints, and the ordered lists of listeners and transformers.
//
// Incoming packets are parsed, transformed and handed to the listeners on the
// MIDI receive thread, synchronously. The listener and transformer lists are
// published as immutable snapshots, so the receive thread reads them without
// waiting; each delivery works on the lists as they stand when it starts.
// Each input keeps its own system-exclusive collecting state.

#include "framework/Common/MIDI/EndpointInfo.hpp"
#include "framework/Common/MIDI/VLMIDIEvent.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/Common/MIDI/VLMIDISysExCollector.hpp"
#include "framework/Common/MIDI/VLMIDITransformer.hpp"
#include "platform/coremidi/MIDIServices.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

class VLMIDI : public std::enable_shared_from_this<VLMIDI> {
public:
    using ListenerList = std::vector<std::shared_ptr<VLMIDIListener>>;
    using TransformerList = std::vector<std::shared_ptr<VLMIDITransformer>>;

    static constexpr MIDIUniqueID kVirtualInputUniqueID = 2000000;
    static constexpr MIDIUniqueID kVirtualOutputUniqueID = 2000001;

    // Creates the object and its client "MIDI Client" (a failure is logged and
    // the object still works for everything that needs no client). Control thread.
    static std::shared_ptr<VLMIDI> create();

    // Fields. Any thread.
    MIDIClientRef client() const noexcept { return client_; }
    const std::string& clientName() const noexcept { return clientName_; }
    std::map<MIDIUniqueID, MIDIPortRef> inputPorts() const;
    MIDIEndpointRef virtualInput() const noexcept { return virtualInput_.load(); }
    const std::string& inputPortName() const noexcept { return inputPortName_; }
    MIDIPortRef outputPort() const noexcept { return outputPort_.load(); }
    MIDIEndpointRef virtualOutput() const noexcept { return virtualOutput_.load(); }
    const std::string& outputPortName() const noexcept { return outputPortName_; }
    std::map<MIDIUniqueID, MIDIEndpointRef> endpoints() const;
    ListenerList listeners() const { return *listeners_.load(); }
    TransformerList transformers() const { return *transformers_.load(); }
    // The object's own collecting state (the one startReceivingSysEx and stopReceivingSysEx change).
    bool isReceivingSysEx() const;
    std::vector<std::uint8_t> incomingSysEx() const;

    // Sources, read afresh from the service each time. Any thread.
    std::vector<MIDIUniqueID> inputUIDs() const;
    std::vector<std::string> inputNames() const;
    std::optional<std::string> inputName(MIDIUniqueID uid) const;
    MIDIUniqueID uidForInputAtIndex(std::size_t index) const;
    std::vector<EndpointInfo> inputInfos() const;

    // Opening and closing inputs; 0 means every source. Control thread.
    void openInput(MIDIUniqueID uid);
    void openInput(const std::string& name);
    void openInputIndex(std::size_t index);
    void closeInput(MIDIUniqueID uid);
    void closeInput(const std::string& name);
    void closeInputIndex(std::size_t index);
    void closeInput();
    void closeAllInputs();

    // Listeners and transformers, in order. Control thread.
    void addListener(std::shared_ptr<VLMIDIListener> listener);
    void removeListener(const VLMIDIListener& listener);
    void clearListeners();
    void addTransformer(std::shared_ptr<VLMIDITransformer> transformer);
    void removeTransformer(const VLMIDITransformer& transformer);
    void clearTransformers();

    // Delivers one event to every listener by its status. MIDI thread (or any caller's).
    void handleMIDIMessage(const VLMIDIEvent& event, MIDIUniqueID fromInput);

    // The object's own system-exclusive state. Any one thread at a time.
    void startReceivingSysEx(std::span<const std::uint8_t> data);
    void stopReceivingSysEx();

    // Destinations, read afresh each time. Any thread.
    std::vector<MIDIUniqueID> destinationUIDs() const;
    std::vector<std::string> destinationNames() const;
    std::string destinationName(MIDIUniqueID uid) const; // "Unknown" when no destination has it
    MIDIUniqueID uidForDestinationAtIndex(std::size_t index) const;
    std::vector<EndpointInfo> destinationInfos() const;

    // Opening and closing outputs; 0 means every destination. Control thread.
    void openOutput(MIDIUniqueID uid);
    void openOutput(const std::string& name);
    void openOutput();
    void openOutputIndex(std::size_t index);
    void closeOutput(MIDIUniqueID uid);
    void closeOutput(const std::string& name);
    void closeOutputIndex(std::size_t index);
    void clearEndpoints();

    // Sending to every recorded endpoint and out of the virtual source. Any thread.
    void sendMessage(std::span<const std::uint8_t> data, std::uint64_t offset = 0);
    void sendEvent(const VLMIDIEvent& event);
    void sendNoteOnMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel = 0);
    void sendNoteOffMessage(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel = 0);
    void sendControllerMessage(std::uint8_t controller, std::uint8_t value, std::uint8_t channel = 0);
    void sendPitchBendMessage(std::uint16_t value, std::uint8_t channel = 0);
    void sendMessageWithTime(std::span<const std::uint8_t> data, MIDITimeStamp time);
    void sendNoteOnMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                   MIDITimeStamp time);
    void sendNoteOffMessageWithTime(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                    MIDITimeStamp time);

    // Virtual endpoints: the input gets unique id 2000000, the output 2000001. Control thread.
    void createVirtualPorts(MIDIUniqueID uniqueID = 0, std::optional<std::string> name = std::nullopt);
    void createVirtualInputPort(MIDIUniqueID uniqueID, std::optional<std::string> name = std::nullopt);
    void createVirtualOutputPort(MIDIUniqueID uniqueID, std::optional<std::string> name = std::nullopt);
    void destroyVirtualPorts();
    bool destroyVirtualInputPort();
    bool destroyVirtualOutputPort();

    VLMIDI(const VLMIDI&) = delete;
    VLMIDI& operator=(const VLMIDI&) = delete;

private:
    // Per input: its system-exclusive collector and parse storage (receive thread only).
    struct InputState {
        VLMIDISysExCollector sysEx;
        std::vector<VLMIDIEvent> events;
    };

    VLMIDI();
    void createClient();
    void notify(const MIDINotification* notification);
    void receive(const MIDIPacketList* list, MIDIUniqueID fromInput, InputState& state, bool fromOpenedSource);
    void deliver(const VLMIDIEvent& event, MIDIUniqueID fromInput, bool filterStatus);
    void sendPacketList(const MIDIPacketList* list);
    std::vector<MIDIEndpointRef> destinationList() const;

    MIDIClientRef client_ = 0;
    const std::string clientName_ = "MIDI Client";
    const std::string inputPortName_ = "MIDI In Port";
    const std::string outputPortName_ = "MIDI Out Port";

    mutable std::mutex mapsMutex_; // guards the maps against concurrent control calls
    std::map<MIDIUniqueID, MIDIPortRef> inputPorts_;
    std::map<MIDIUniqueID, MIDIEndpointRef> endpoints_;
    std::atomic<MIDIEndpointRef> virtualInput_{0};
    std::atomic<MIDIPortRef> outputPort_{0};
    std::atomic<MIDIEndpointRef> virtualOutput_{0};

    std::mutex listMutex_; // serialises writers of the two snapshots
    std::atomic<std::shared_ptr<const ListenerList>> listeners_;
    std::atomic<std::shared_ptr<const TransformerList>> transformers_;

    mutable std::mutex sysExMutex_;
    VLMIDISysExCollector sysEx_;
};
