#pragma once

#include "platform/audiotoolbox/AVAudioUnitComponent.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/AVAudioUnitMIDIInstrument.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class VLAudioUnitManager;
class VLNode;

// The events a manager's delegate hears about the units available and about crashes.
struct VLAudioUnitManagerNotification {
    struct EffectsAvailable {
        std::vector<AVAudioUnitComponent> effects;
    };
    struct InstrumentsAvailable {
        std::vector<AVAudioUnitComponent> instruments;
    };
    struct MIDIProcessorsAvailable {
        std::vector<AVAudioUnitComponent> midiProcessors;
    };
    struct Crashed {
        std::shared_ptr<AUAudioUnit> audioUnit;
    };
    struct Changed {};
    using Event = std::variant<EffectsAvailable, InstrumentsAvailable, MIDIProcessorsAvailable, Crashed, Changed>;
    Event event;
};

// Hears of a manager's lists, crashes and the effects it adds to and removes from its slots.
class VLAudioUnitManagerDelegate {
public:
    virtual ~VLAudioUnitManagerDelegate() = default;
    virtual void handleAudioUnitManagerNotification(const VLAudioUnitManagerNotification& notification,
                                                    VLAudioUnitManager& audioUnitManager) = 0;
    virtual void audioUnitManagerDidAddEffectAtIndex(VLAudioUnitManager& manager, int index) = 0;
    virtual void audioUnitManagerDidRemoveEffectAtIndex(VLAudioUnitManager& manager, int index) = 0;
};

// Hosts installed units and the framework's own effects as a chain of effect inserts
// between two framework nodes on the shared engine: a fixed number of slots, filled by
// handing it units or naming them, wired in slot order from `input` to `output`.
//
// Units made for the chain complete on platform threads; their slot writes and the wiring
// they cause run on the main queue, for a manager still alive and a slot not written since.
// A replaced or removed unit is detached from the engine. Control thread (the main thread)
// unless noted; the three lists may be read and written from any thread.
class VLAudioUnitManager : public std::enable_shared_from_this<VLAudioUnitManager> {
public:
    using ComponentsHandler = std::function<void(std::vector<AVAudioUnitComponent>)>;
    using UnitHandler = std::function<void(std::shared_ptr<AVAudioUnit>)>;
    using InstrumentHandler = std::function<void(std::shared_ptr<AVAudioUnitMIDIInstrument>)>;

    // A manager with six empty inserts (or `inserts`); sorts `internalAudioUnits()`.
    static std::shared_ptr<VLAudioUnitManager> create();
    static std::shared_ptr<VLAudioUnitManager> create(int inserts);
    ~VLAudioUnitManager();
    VLAudioUnitManager(const VLAudioUnitManager&) = delete;
    VLAudioUnitManager& operator=(const VLAudioUnitManager&) = delete;

    // --- The chain ---

    std::shared_ptr<VLAudioUnitManagerDelegate> delegate() const { return delegate_.lock(); }
    // Stores the delegate weakly; observes the component notifications while one is set.
    void setDelegate(const std::shared_ptr<VLAudioUnitManagerDelegate>& delegate);

    std::shared_ptr<VLNode> input() const { return input_; }
    void setInput(std::shared_ptr<VLNode> node) { input_ = std::move(node); }
    std::shared_ptr<VLNode> output() const { return output_; }
    void setOutput(std::shared_ptr<VLNode> node) { output_ = std::move(node); }
    bool useSystemAVFormat() const noexcept { return useSystemAVFormat_; }
    void setUseSystemAVFormat(bool value) noexcept { useSystemAVFormat_ = value; }

    // The slots as they are.
    const std::vector<std::shared_ptr<AVAudioUnit>>& effectsChain() const noexcept { return chain_; }
    // Fills each changed slot with a fresh unit of the given unit's description (or empties
    // it) and wires the chain once every slot has settled; another length is refused.
    void setEffectsChain(const std::vector<std::shared_ptr<AVAudioUnit>>& units);

    int effectsCount() const;
    double tailTime() const;

    // Fills the slot with the listed effect of that name (when its unit arrives) or with a
    // framework effect of that name (at once).
    void insertAudioUnit(const std::string& name, int index);
    void removeEffect(int index, bool reconnectChain);
    void removeEffects();
    void resetEffects() {}
    void connectEffects(std::shared_ptr<VLNode> firstNode, std::shared_ptr<VLNode> lastNode);
    void reset();
    void dispose();

    // --- Available units ---

    std::vector<AVAudioUnitComponent> availableEffects() const;
    void setAvailableEffects(std::vector<AVAudioUnitComponent> list);
    std::vector<AVAudioUnitComponent> availableInstruments() const;
    void setAvailableInstruments(std::vector<AVAudioUnitComponent> list);
    std::vector<AVAudioUnitComponent> availableMIDIProcessors() const;
    void setAvailableMIDIProcessors(std::vector<AVAudioUnitComponent> list);

    void requestEffects(ComponentsHandler completionHandler = {});
    void requestInstruments(ComponentsHandler completionHandler = {});
    void requestMIDIProcessors(ComponentsHandler completionHandler = {});

    void createInstrument(const std::string& name, InstrumentHandler completionHandler);
    void createEffect(const std::string& name, UnitHandler completionHandler);
    void createMIDIProcessor(const std::string& name, UnitHandler completionHandler);

    void addObservers();
    void removeObservers();
    // The component notifications; the posting thread.
    void componentRegistrationObservor(const Notification& notification);
    void componentInstanceObservor(const Notification& notification);

    // --- Component queries and framework effects (no instance needed) ---

    // The installed components of a kind, sorted by name, answered on the main queue. Any thread.
    static void effectComponents(ComponentsHandler completionHandler);
    static void instrumentComponents(ComponentsHandler completionHandler);
    static void midiProcessorComponents(ComponentsHandler completionHandler);

    // Instantiates a component; the handler runs once on the platform's completion thread.
    static void createEffectAudioUnit(const AudioComponentDescription& description, UnitHandler completionHandler);
    static void createInstrumentAudioUnit(const AudioComponentDescription& description,
                                          InstrumentHandler completionHandler);
    static void createMIDIProcessorAudioUnit(const AudioComponentDescription& description,
                                             UnitHandler completionHandler);

    static bool canLoadInProcess(const AudioComponentDescription& componentDescription) noexcept {
        return (componentDescription.componentFlags & kAudioComponentFlag_CanLoadInProcess) != 0;
    }

    // The framework effects' names, as listed; each construction sorts the list.
    static std::vector<std::string>& internalAudioUnits();
    // The unit of the framework effect of that name ("Local VL..." accepted), made with its
    // listed values and started; null for another name. Caller's thread.
    static std::shared_ptr<AVAudioUnit> createInternalEffect(const std::string& name);

private:
    explicit VLAudioUnitManager(int inserts);

    // Writes a slot: detaches a different unit that was there and bumps the slot's version.
    void storeInSlot(std::size_t index, std::shared_ptr<AVAudioUnit> unit);
    static void detachUnit(const std::shared_ptr<AVAudioNode>& unit);
    std::vector<std::shared_ptr<AVAudioUnit>> chainedUnits() const;
    bool slotIsCurrent(std::size_t index, std::uint64_t version) const {
        return index < chain_.size() && versions_[index] == version;
    }
public:
    struct Kind; // one kind of installed unit: its list, that list's queue, its query and its event

private:
    static const Kind& kind(int which);
    void request(const Kind& kind, ComponentsHandler completionHandler);
    std::optional<AVAudioUnitComponent> listed(const Kind& kind, const std::string& name) const;

    std::weak_ptr<VLAudioUnitManagerDelegate> delegate_;
    bool observing_ = false;
    std::shared_ptr<VLNode> input_;
    std::shared_ptr<VLNode> output_;
    bool useSystemAVFormat_ = false;
    std::shared_ptr<DispatchQueue> availableEffectsAccessQueue_;
    std::vector<AVAudioUnitComponent> availableEffects_;
    std::shared_ptr<DispatchQueue> availableInstrumentsAccessQueue_;
    std::vector<AVAudioUnitComponent> availableInstruments_;
    std::shared_ptr<DispatchQueue> availableMIDIProcessorsAccessQueue_;
    std::vector<AVAudioUnitComponent> availableMIDIProcessors_;
    std::vector<std::shared_ptr<AVAudioUnit>> chain_;
    std::vector<std::uint64_t> versions_; // per slot: bumped by every write
};
