/*
 * Keeps a fixed row of effect slots between an input and an output node and wires the filled ones
 * in slot order. Units from components arrive asynchronously: a request raises the slot's version
 * and remembers it, and the arrival, moved to the main queue, is dropped if the slot has been
 * written since. `storeInSlot` is the one place that puts a unit in a slot, and it detaches the
 * unit it replaces. Wiring goes through `connectEffects`, which must have been given both end
 * nodes once before it can connect anything.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitManager.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"

#include <algorithm>

namespace {

constexpr int kDefaultInserts = 6;

void readInputNodeWhenEnabled() {
    // The result is dropped because the access itself matters: `AVAudioEngine` creates its input
    // node on first use.
    if (VLSettings::audioInputEnabled()) (void)VLManager::engine()->inputNode();
}

} // namespace

std::shared_ptr<VLAudioUnitManager> VLAudioUnitManager::create() { return create(kDefaultInserts); }

std::shared_ptr<VLAudioUnitManager> VLAudioUnitManager::create(int inserts) {
    // A negative count becomes an empty chain; without the clamp, the constructor's cast to
    // `size_t` would turn -1 into an enormous size.
    return std::shared_ptr<VLAudioUnitManager>(new VLAudioUnitManager(std::max(inserts, 0)));
}

VLAudioUnitManager::VLAudioUnitManager(int inserts)
    : availableEffectsAccessQueue_(std::make_shared<DispatchQueue>("VLAudioUnitManager.availableEffectsAccessQueue")),
      availableInstrumentsAccessQueue_(
          std::make_shared<DispatchQueue>("VLAudioUnitManager.availableInstrumentsAccessQueue")),
      availableMIDIProcessorsAccessQueue_(
          std::make_shared<DispatchQueue>("VLAudioUnitManager.availableMIDIProcessorsAccessQueue")),
      chain_(static_cast<std::size_t>(inserts)), versions_(static_cast<std::size_t>(inserts), 0) {
    auto& names = internalAudioUnits();
    // Sorts the list behind the reference in place, not a copy.
    std::sort(names.begin(), names.end());
}

VLAudioUnitManager::~VLAudioUnitManager() {
    VLLog("* { VLAudioUnitManager }");
    if (observing_) NotificationCenter::defaultCenter()->removeObserver(this);
}

std::vector<std::shared_ptr<AVAudioUnit>> VLAudioUnitManager::chainedUnits() const {
    std::vector<std::shared_ptr<AVAudioUnit>> units;
    for (const auto& unit : chain_)
        if (unit) units.push_back(unit);
    return units;
}

int VLAudioUnitManager::effectsCount() const { return static_cast<int>(chainedUnits().size()); }

double VLAudioUnitManager::tailTime() const {
    std::vector<double> tails;
    for (const auto& unit : chainedUnits()) tails.push_back(unit->auAudioUnit()->tailTime());
    std::sort(tails.begin(), tails.end());
    // Ascending order puts the longest tail last. Tails are not summed: 0.5, 2 and 1 seconds
    // report 2.
    return tails.empty() ? 0.0 : tails.back();
}

void VLAudioUnitManager::detachUnit(const std::shared_ptr<AVAudioNode>& unit) {
    // A unit without an engine is attached to no graph, so there is nothing to undo.
    if (!unit || !unit->engine()) return;
    auto engine = VLManager::engine();
    readInputNodeWhenEnabled();
    engine->disconnectNodeInput(unit);
    readInputNodeWhenEnabled();
    engine->detach(unit);
}

void VLAudioUnitManager::storeInSlot(std::size_t index, std::shared_ptr<AVAudioUnit> unit) {
    // Storing the unit already in the slot must not detach it. The version still rises below,
    // which makes any pending arrival for this slot stale. Callers check the index beforehand.
    if (chain_[index] && chain_[index] != unit) detachUnit(chain_[index]);
    chain_[index] = std::move(unit);
    ++versions_[index];
}

void VLAudioUnitManager::setEffectsChain(const std::vector<std::shared_ptr<AVAudioUnit>>& units) {
    // The list stands for the whole chain, with null for an empty slot, so a different length is
    // refused before any slot changes.
    if (units.size() != chain_.size()) {
        VLLog("number of newValues doesn't match number of inserts");
        return;
    }
    if (units.empty()) return;
    // Slots settle at once or when their fresh unit arrives; the chain is wired once, when
    // the last one settles, whichever that is.
    struct Settling {
        std::size_t settled = 0;
        std::size_t total = 0;
    };
    // Shared because the callbacks that count on it run after this method has returned.
    auto settling = std::make_shared<Settling>();
    settling->total = units.size();
    std::weak_ptr<VLAudioUnitManager> weakSelf = weak_from_this();
    auto settle = [settling, weakSelf] {
        auto self = weakSelf.lock();
        // With three slots, the third call does the wiring. The weak reference lets the manager be
        // destroyed while units are still being created.
        if (self && ++settling->settled == settling->total) self->connectEffects(nullptr, nullptr);
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto& old = chain_[i];
        const auto& next = units[i];
        // Going from A, B, empty to null, B, C removes slot 0, leaves slot 1 alone and requests a
        // fresh unit for slot 2.
        if (old && !next) {
            // No reconnection here, since the chain is wired once every slot has settled.
            removeEffect(static_cast<int>(i), false);
            settle();
        } else if (old == next) {
            settle();
        } else {
            // Taken before the request so that the latest one wins: if this request holds 4 and
            // another raises the slot to 5, the unit arriving with 4 is dropped.
            const std::uint64_t version = ++versions_[i];
            // The unit passed in only supplies its component description; the chain receives a new
            // instance of it.
            AVAudioUnit::instantiate(
                next->audioComponentDescription(), 1,
                [weakSelf, i, version, settle](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
                    DispatchQueue::main()->async([weakSelf, i, version, settle, unit = std::move(unit)]() mutable {
                        auto self = weakSelf.lock();
                        if (!self || !self->slotIsCurrent(i, version)) return; // disposed or written since
                        // A null unit empties the slot, and the slot still counts as settled so
                        // that the others get wired.
                        self->storeInSlot(i, std::move(unit));
                        settle();
                    });
                });
        }
    }
}

void VLAudioUnitManager::insertAudioUnit(const std::string& name, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= chain_.size()) {
        VLLog(std::to_string(index) + " index is invalid.");
        return;
    }
    const auto effects = availableEffects();
    // Checked before the name is looked up, so internal effects are refused too while this list is
    // empty.
    if (effects.empty()) {
        VLLog("You must call requestEffects before using this function. availableEffects is empty");
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    const auto component =
        std::find_if(effects.begin(), effects.end(), [&](const AVAudioUnitComponent& c) { return c.name == name; });
    std::weak_ptr<VLAudioUnitManager> weakSelf = weak_from_this();
    if (component != effects.end()) {
        // Raised only once the component is found, so an unknown name leaves the slot and its
        // pending request untouched.
        const std::uint64_t version = ++versions_[slot];
        AVAudioUnit::instantiate(
            component->audioComponentDescription, 1,
            [weakSelf, slot, version](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
                DispatchQueue::main()->async([weakSelf, slot, version, unit = std::move(unit)]() mutable {
                    auto self = weakSelf.lock();
                    if (!self || !self->slotIsCurrent(slot, version)) return; // disposed or written since
                    // On failure the slot keeps the unit it had, and neither the wiring nor the
                    // delegate is touched.
                    if (!unit) {
                        VLLog("Unable to create audioUnit");
                        return;
                    }
                    const auto format = unit->inputFormatForBus(0);
                    // A mono input only earns a warning; the unit is inserted all the same.
                    if (format && format->channelCount() == 1)
                        VLLog(unit->name() + " is a Mono effect. Please select a stereo version of it.");
                    VLLog("* " + unit->name() + " : Audio Unit created at index " + std::to_string(slot) +
                          ", version: " + unit->description());
                    // Comes after the log lines because the move leaves `unit` empty.
                    self->storeInSlot(slot, std::move(unit));
                    self->connectEffects(nullptr, nullptr);
                    if (auto delegate = self->delegate())
                        delegate->audioUnitManagerDidAddEffectAtIndex(*self, static_cast<int>(slot));
                });
            });
        return;
    }
    auto unit = createInternalEffect(name);
    if (!unit) {
        VLLog("Error: Unable to find " + name + " in availableEffects.");
        return;
    }
    storeInSlot(slot, std::move(unit));
    connectEffects(nullptr, nullptr);
    // Slot and wiring are finished by now, but the delegate hears of it through the main queue, as
    // it does for component effects.
    DispatchQueue::main()->async([weakSelf, index] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->audioUnitManagerDidAddEffectAtIndex(*self, index);
    });
}

void VLAudioUnitManager::removeEffect(int index, bool reconnectChain) {
    if (index < 0 || static_cast<std::size_t>(index) >= chain_.size()) return;
    const auto slot = static_cast<std::size_t>(index);
    // Logged first, because storing null drops the chain's hold on the unit.
    if (const auto& unit = chain_[slot]) VLLog("removeEffect: " + unit->auAudioUnit()->audioUnitName());
    storeInSlot(slot, nullptr);
    if (reconnectChain) connectEffects(nullptr, nullptr);
    // Called directly, after any rewiring, and also when the slot was already empty.
    if (auto delegate = this->delegate()) delegate->audioUnitManagerDidRemoveEffectAtIndex(*this, index);
}

void VLAudioUnitManager::removeEffects() {
    // Detaches the units without rewiring or telling the delegate; the raised versions make
    // pending arrivals stale.
    for (std::size_t i = 0; i < chain_.size(); ++i) storeInSlot(i, nullptr);
}

void VLAudioUnitManager::connectEffects(std::shared_ptr<VLNode> firstNode, std::shared_ptr<VLNode> lastNode) {
    // Null means keep the stored end node, so slot changes can rewire the chain without knowing
    // its ends.
    if (firstNode) input_ = std::move(firstNode);
    if (lastNode) output_ = std::move(lastNode);
    if (!input_) {
        VLLog("input is nil");
        return;
    }
    if (!output_) {
        VLLog("output is nil");
        return;
    }
    auto source = input_->avAudioUnitOrNode();
    auto destination = output_->avAudioUnitOrNode();
    const auto units = chainedUnits();
    // Chosen once and used for every link, so the whole chain runs in the settings' format or in
    // the source's bus 0 output format.
    std::optional<AVAudioFormat> format =
        useSystemAVFormat_ ? std::optional<AVAudioFormat>(VLSettings::audioFormat()) : source->outputFormatForBus(0);
    VLLog(std::to_string(units.size()) + " to connect... chain source format: " +
          (format ? format->description() : std::string("nil")) + ", pulled from " + source->description());
    std::shared_ptr<AVAudioNode> from = source;
    // Slots A, empty, B become input to A, A to B and B to output; with no units the input goes
    // straight to the output.
    for (const auto& unit : units) {
        VLManager::connect(from, unit, 0, 0, format);
        from = unit;
    }
    VLManager::connect(from, destination, 0, 0, format);
}

void VLAudioUnitManager::reset() {
    for (const auto& unit : chainedUnits()) unit->reset();
}

void VLAudioUnitManager::dispose() {
    VLLog("disposing VLAudioUnitManager");
    // Must precede `chain_.clear()`, since emptying the slots is what detaches their units from
    // the engine. With the chain cleared, later inserts fail the index check.
    removeEffects();
    availableEffects_.clear();
    availableInstruments_.clear();
    chain_.clear();
    versions_.clear();
    input_.reset();
    output_.reset();
    setDelegate(nullptr);
}
