/*
 * Finds the installed units of three kinds, keeps one list for each in the manager, and makes
 * units from those lists by name. A request queries on a global queue, stores the sorted answer
 * through the list's own queue, and tells the delegate and then the handler in a later block on
 * the main queue. Creation by name reads only the stored lists, so a request has to finish, or a
 * list be set, before a name can be found. Setting a delegate also starts the two component
 * observers, whose callbacks, like the request blocks, hold the manager weakly.
 */
#include "framework/Common/Internals/Hosting/VLAudioUnitManager.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiotoolbox/AVAudioUnitComponentManager.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <algorithm>

// One kind of installed unit: its list, that list's queue, its query and its event.
struct VLAudioUnitManager::Kind {
    // Pointers to members, so one table shared by every manager can name the list and its queue;
    // they are resolved against an instance with ->* at the time of use.
    std::vector<AVAudioUnitComponent> VLAudioUnitManager::*list;
    std::shared_ptr<DispatchQueue> VLAudioUnitManager::*queue;
    void (*query)(ComponentsHandler);
    // Wraps a list in the event alternative that belongs to this kind.
    VLAudioUnitManagerNotification (*event)(std::vector<AVAudioUnitComponent>);
};

namespace {

// The event type is named explicitly because three alternatives of the variant hold the same
// vector type, so a bare list could not select one.
template <class Event>
VLAudioUnitManagerNotification notificationOf(std::vector<AVAudioUnitComponent> list) {
    return {Event{std::move(list)}};
}

// Components of the predicate, sorted by name (byte order, which is code-point order for
// UTF-8; stable, so equal names keep the manager's order), answered on the main queue.
void query(std::string predicate, VLAudioUnitManager::ComponentsHandler handler) {
    // The closure owns the predicate and the handler, since it runs after this function has
    // returned.
    DispatchQueue::global()->async([predicate = std::move(predicate), handler = std::move(handler)] {
        auto components = AVAudioUnitComponentManager::shared().componentsMatchingPredicate(predicate);
        // Byte order puts upper case before lower case: "Zeta" comes ahead of "alpha".
        std::stable_sort(components.begin(), components.end(),
                         [](const AVAudioUnitComponent& a, const AVAudioUnitComponent& b) { return a.name < b.name; });
        DispatchQueue::main()->async([handler, components = std::move(components)] {
            if (handler) handler(components);
        });
    });
}

// Wakes the main loop after a handler that ran on another thread, so that a program waiting
// on the main loop for what the handler did sees it at once.
void wakeMainLoop() {
    // The block is empty on purpose: queueing it is what makes a waiting loop turn. On the main
    // thread itself there is nothing to wake.
    if (!RunLoop::main().isCurrent()) RunLoop::main().perform([] {});
}

} // namespace

// --- Component queries and instantiation ---

void VLAudioUnitManager::effectComponents(ComponentsHandler completionHandler) {
    // A substring match, so a longer type name that contains the word also qualifies; the other
    // two queries ask for equality.
    query("typeName CONTAINS 'Effect'", std::move(completionHandler));
}

void VLAudioUnitManager::instrumentComponents(ComponentsHandler completionHandler) {
    query(std::string("typeName == '") + AVAudioUnitTypeMusicDevice + "'", std::move(completionHandler));
}

void VLAudioUnitManager::midiProcessorComponents(ComponentsHandler completionHandler) {
    query(std::string("typeName == '") + AVAudioUnitTypeMIDIProcessor + "'", std::move(completionHandler));
}

void VLAudioUnitManager::createEffectAudioUnit(const AudioComponentDescription& description,
                                               UnitHandler completionHandler) {
    // The error is dropped here, so the handler has only the unit pointer to judge the outcome by.
    // The handler is called unchecked and must not be empty, as calling an empty std::function
    // throws.
    AVAudioUnit::instantiate(description, 1, [completionHandler](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
        completionHandler(std::move(unit));
        // Comes after the handler, so the loop turns when the handler's work is already done.
        wakeMainLoop();
    });
}

void VLAudioUnitManager::createInstrumentAudioUnit(const AudioComponentDescription& description,
                                                   InstrumentHandler completionHandler) {
    AVAudioUnit::instantiate(description, 1, [completionHandler](std::shared_ptr<AVAudioUnit> unit, std::optional<Error>) {
        // The cast gives null for a unit that is not a MIDI instrument, so null here means either
        // no unit or one of the wrong type.
        completionHandler(std::dynamic_pointer_cast<AVAudioUnitMIDIInstrument>(unit));
        wakeMainLoop();
    });
}

void VLAudioUnitManager::createMIDIProcessorAudioUnit(const AudioComponentDescription& description,
                                                      UnitHandler completionHandler) {
    createEffectAudioUnit(description, std::move(completionHandler));
}

// --- The lists ---

namespace {

// Returns a snapshot taken on the list's queue. The sync call blocks until the copy is made, which
// is why capturing the locals by reference works, and later writes do not show in the result.
std::vector<AVAudioUnitComponent> readList(DispatchQueue& queue, const std::vector<AVAudioUnitComponent>& list) {
    std::vector<AVAudioUnitComponent> copy;
    queue.sync([&] { copy = list; });
    return copy;
}

// Every write to a list after construction should go through here, on the same queue that readList
// uses for that list; otherwise a reader could copy a vector while it changes.
void writeList(DispatchQueue& queue, std::vector<AVAudioUnitComponent>& list, std::vector<AVAudioUnitComponent> value) {
    queue.sync([&] { list = std::move(value); });
}

} // namespace

std::vector<AVAudioUnitComponent> VLAudioUnitManager::availableEffects() const {
    return readList(*availableEffectsAccessQueue_, availableEffects_);
}
void VLAudioUnitManager::setAvailableEffects(std::vector<AVAudioUnitComponent> list) {
    writeList(*availableEffectsAccessQueue_, availableEffects_, std::move(list));
}
std::vector<AVAudioUnitComponent> VLAudioUnitManager::availableInstruments() const {
    return readList(*availableInstrumentsAccessQueue_, availableInstruments_);
}
void VLAudioUnitManager::setAvailableInstruments(std::vector<AVAudioUnitComponent> list) {
    writeList(*availableInstrumentsAccessQueue_, availableInstruments_, std::move(list));
}
std::vector<AVAudioUnitComponent> VLAudioUnitManager::availableMIDIProcessors() const {
    return readList(*availableMIDIProcessorsAccessQueue_, availableMIDIProcessors_);
}
void VLAudioUnitManager::setAvailableMIDIProcessors(std::vector<AVAudioUnitComponent> list) {
    writeList(*availableMIDIProcessorsAccessQueue_, availableMIDIProcessors_, std::move(list));
}

// --- Requests and creation by name ---

const VLAudioUnitManager::Kind& VLAudioUnitManager::kind(int which) {
    // The order is a contract with the callers, which pass literal indices: 0 for effects, 1 for
    // instruments, 2 for MIDI processors. The index is not checked. Static storage lets the
    // asynchronous blocks in request keep references to an entry.
    static const Kind kinds[] = {
        {&VLAudioUnitManager::availableEffects_, &VLAudioUnitManager::availableEffectsAccessQueue_,
         &VLAudioUnitManager::effectComponents, &notificationOf<VLAudioUnitManagerNotification::EffectsAvailable>},
        {&VLAudioUnitManager::availableInstruments_, &VLAudioUnitManager::availableInstrumentsAccessQueue_,
         &VLAudioUnitManager::instrumentComponents,
         &notificationOf<VLAudioUnitManagerNotification::InstrumentsAvailable>},
        {&VLAudioUnitManager::availableMIDIProcessors_, &VLAudioUnitManager::availableMIDIProcessorsAccessQueue_,
         &VLAudioUnitManager::midiProcessorComponents,
         &notificationOf<VLAudioUnitManagerNotification::MIDIProcessorsAvailable>},
    };
    return kinds[which];
}

void VLAudioUnitManager::request(const Kind& kind, ComponentsHandler completionHandler) {
    // Needs a manager owned by a shared_ptr. Without such an owner the weak pointer is empty and
    // the blocks below return without doing anything.
    std::weak_ptr<VLAudioUnitManager> weakSelf = weak_from_this();
    kind.query([weakSelf, &kind, completionHandler](std::vector<AVAudioUnitComponent> components) {
        auto self = weakSelf.lock();
        // If the manager has gone, neither the delegate nor the completion handler is called, so a
        // caller must not wait on the handler beyond the manager's lifetime.
        if (!self) return;
        writeList(*(self.get()->*kind.queue), self.get()->*kind.list, std::move(components));
        // Queued only after the write, so the list is in place before the delegate or the handler
        // hears of it, and either may create units by name straight away.
        DispatchQueue::main()->async([weakSelf, &kind, completionHandler] {
            auto self = weakSelf.lock();
            if (!self) return;
            // The list is read afresh here and not carried over from the query, so a list set
            // between the two blocks is the one announced.
            if (auto delegate = self->delegate())
                delegate->handleAudioUnitManagerNotification(
                    kind.event(readList(*(self.get()->*kind.queue), self.get()->*kind.list)), *self);
            // Read once more after the delegate has run: if the delegate replaces the list while
            // handling the event, the handler receives the replacement.
            if (completionHandler) completionHandler(readList(*(self.get()->*kind.queue), self.get()->*kind.list));
        });
    });
}

void VLAudioUnitManager::requestEffects(ComponentsHandler completionHandler) {
    request(kind(0), std::move(completionHandler));
}
void VLAudioUnitManager::requestInstruments(ComponentsHandler completionHandler) {
    request(kind(1), std::move(completionHandler));
}
void VLAudioUnitManager::requestMIDIProcessors(ComponentsHandler completionHandler) {
    request(kind(2), std::move(completionHandler));
}

// Searches a snapshot for an exact, case-sensitive name. When two components share a name, the
// first in list order is returned, and the other cannot be reached by name.
std::optional<AVAudioUnitComponent> VLAudioUnitManager::listed(const Kind& kind, const std::string& name) const {
    const auto list = readList(*(this->*kind.queue), this->*kind.list);
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const AVAudioUnitComponent& c) { return c.name == name; });
    if (found == list.end()) return std::nullopt;
    return *found;
}

namespace {

// Makes the unit of a listed component, or answers nothing (logged) for a name not listed.
template <class Unit>
void createListed(const std::optional<AVAudioUnitComponent>& component, const std::string& name, const char* list,
                  void (*make)(const AudioComponentDescription&, std::function<void(std::shared_ptr<Unit>)>),
                  std::function<void(std::shared_ptr<Unit>)> completionHandler) {
    // For an unlisted name the handler runs at once on the caller's thread, before this function
    // returns; for a listed one it runs when make completes. Callers have to cope with both.
    if (!component) {
        VLLog("Error: Unable to find " + name + " in " + list + ".");
        completionHandler(nullptr);
        return;
    }
    make(component->audioComponentDescription, [completionHandler](std::shared_ptr<Unit> unit) {
        if (!unit) VLLog("Unable to create audioUnit");
        completionHandler(std::move(unit));
    });
}

} // namespace

void VLAudioUnitManager::createInstrument(const std::string& name, InstrumentHandler completionHandler) {
    createListed<AVAudioUnitMIDIInstrument>(listed(kind(1), name), name, "availableInstruments",
                                            &createInstrumentAudioUnit, std::move(completionHandler));
}

void VLAudioUnitManager::createMIDIProcessor(const std::string& name, UnitHandler completionHandler) {
    createListed<AVAudioUnit>(listed(kind(2), name), name, "availableMIDIProcessors", &createMIDIProcessorAudioUnit,
                              std::move(completionHandler));
}

void VLAudioUnitManager::createEffect(const std::string& name, UnitHandler completionHandler) {
    // This test comes before the framework effects are considered, so even their names are refused
    // until a non-empty effects list has been stored.
    if (availableEffects().empty()) {
        VLLog("You must call requestEffects before using this function. availableEffects is empty");
        completionHandler(nullptr);
        return;
    }
    // An installed component takes precedence over a framework effect of the same name.
    if (auto component = listed(kind(0), name)) {
        createListed<AVAudioUnit>(component, name, "availableEffects", &createEffectAudioUnit,
                                  std::move(completionHandler));
        return;
    }
    // Framework effects are made synchronously, so the handler runs on the caller's thread before
    // this method returns.
    auto unit = createInternalEffect(name);
    if (!unit) VLLog("Error: Unable to find " + name + " in availableEffects.");
    completionHandler(std::move(unit));
}

// --- Delegate and notifications ---

void VLAudioUnitManager::setDelegate(const std::shared_ptr<VLAudioUnitManagerDelegate>& delegate) {
    delegate_ = delegate;
    // Only a null delegate ends the observation here. One that merely expires leaves the observers
    // registered, and their callbacks then log without notifying anyone.
    if (delegate) addObservers();
    else removeObservers();
}

void VLAudioUnitManager::addObservers() {
    if (observing_) return; // one registration per manager, however many delegates it is given
    observing_ = true;
    auto center = NotificationCenter::defaultCenter();
    // A strong capture would let the notification center keep the manager alive for as long as it
    // is registered.
    std::weak_ptr<VLAudioUnitManager> weakSelf = weak_from_this();
    center->addObserver(this, kAudioComponentRegistrationsChangedNotification, [weakSelf](const Notification& n) {
        if (auto self = weakSelf.lock()) self->componentRegistrationObservor(n);
    });
    center->addObserver(this, kAudioComponentInstanceInvalidationNotification, [weakSelf](const Notification& n) {
        if (auto self = weakSelf.lock()) self->componentInstanceObservor(n);
    });
}

// Removal goes by the same `this` key that addObservers registered with. Clearing the flag lets a
// later delegate register again.
void VLAudioUnitManager::removeObservers() {
    auto center = NotificationCenter::defaultCenter();
    center->removeObserver(this, kAudioComponentRegistrationsChangedNotification);
    center->removeObserver(this, kAudioComponentInstanceInvalidationNotification);
    observing_ = false;
}

// Only announces the change: the three lists keep their old contents until someone requests them
// again.
void VLAudioUnitManager::componentRegistrationObservor(const Notification&) {
    VLLog("* Audio Units available changed *");
    if (auto delegate = this->delegate())
        delegate->handleAudioUnitManagerNotification({VLAudioUnitManagerNotification::Changed{}}, *this);
}

void VLAudioUnitManager::componentInstanceObservor(const Notification& notification) {
    std::shared_ptr<AUAudioUnit> unit;
    // If the notification carries no such object, the unit stays null, the log uses the
    // notification's name instead, and the Crashed event still goes out, so a delegate must check
    // audioUnit before using it.
    if (const auto* object = notification.objectAs<std::shared_ptr<AUAudioUnit>>()) unit = *object;
    VLLog("* Audio Unit Crashed: " + (unit ? unit->audioUnitName() : notification.name));
    if (auto delegate = this->delegate())
        delegate->handleAudioUnitManagerNotification({VLAudioUnitManagerNotification::Crashed{unit}}, *this);
}
