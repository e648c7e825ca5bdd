/*
 * Publishes a sorted address index each time the parameter tree is replaced, so that the render
 * thread finds a parameter by binary search, without a lock and without walking the tree. The
 * host's three blocks are copied only after the platform's allocation has succeeded and are
 * emptied after its deallocation, so a block the host sets in between takes effect at the next
 * allocation. Rendering goes to the installed block or, without one, to the platform's
 * implementation. The other methods supply defaults that a derived unit can override.
 */
#include "extension/AudioUnit/VLAUv3ExtensionAudioUnit.hpp"

#include "framework/Common/Internals/VLSettings.hpp"

#include <algorithm>
#include <cstring>

VLAUv3ExtensionAudioUnit::~VLAUv3ExtensionAudioUnit() = default;

void VLAUv3ExtensionAudioUnit::setParameterTree(std::shared_ptr<AUParameterTree> tree) {
    auto index = std::make_unique<AddressIndex>();
    index->tree = tree;
    // A null tree still publishes an index, an empty one, so every later look-up gives null
    // instead of a parameter of the tree before.
    if (tree)
        for (const auto& parameter : tree->allParameters()) index->entries.emplace_back(parameter->address(), parameter.get());
    // The first parameter of an address wins, as the tree's own look-up has it.
    std::stable_sort(index->entries.begin(), index->entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The entries must be complete and sorted by now: this release store pairs with the acquire
    // load in parameterAtAddress, and a published index is never changed again.
    addressIndex_.store(index.get(), std::memory_order_release);
    // Moving the owner leaves the index at the same heap address, so the pointer just published
    // stays valid.
    addressIndexes_.push_back(std::move(index));
    parameterTree_ = std::move(tree);
}

AUParameter* VLAUv3ExtensionAudioUnit::parameterAtAddress(AUParameterAddress address) const noexcept {
    const AddressIndex* index = addressIndex_.load(std::memory_order_acquire);
    if (!index) return nullptr;
    // The search stops at the first entry not below the address, which may be a different one.
    // With entries at 3, 7 and 7, address 7 gives the first 7, address 5 also lands there but
    // fails the equality test, and 9 reaches the end; the last two give null.
    const auto found = std::lower_bound(index->entries.begin(), index->entries.end(), address,
                                        [](const auto& entry, AUParameterAddress a) { return entry.first < a; });
    return found != index->entries.end() && found->first == address ? found->second : nullptr;
}

std::expected<void, Error> VLAUv3ExtensionAudioUnit::setOutputBusArrays() {
    auto bus = AUAudioUnitBus::create(VLSettings::audioFormat());
    if (!bus) return std::unexpected(bus.error());
    outputBus_ = *bus;
    outputBusArray_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output,
                                                            std::vector<std::shared_ptr<AUAudioUnitBus>>{outputBus_});
    return {};
}

std::expected<void, Error> VLAUv3ExtensionAudioUnit::allocateRenderResources() {
    // A failed platform allocation returns before the capture, leaving the captured blocks as they
    // were.
    if (auto allocated = AUAudioUnit::allocateRenderResources(); !allocated) return allocated;
    captureHostBlocks();
    return {};
}

void VLAUv3ExtensionAudioUnit::deallocateRenderResources() {
    AUAudioUnit::deallocateRenderResources();
    dropHostBlocks();
}

void VLAUv3ExtensionAudioUnit::captureHostBlocks() {
    mcb_ = musicalContextBlock();
    tsb_ = transportStateBlock();
    moeb_ = MIDIOutputEventBlock();
}

void VLAUv3ExtensionAudioUnit::dropHostBlocks() {
    mcb_ = nullptr;
    tsb_ = nullptr;
    moeb_ = nullptr;
}

OSStatus VLAUv3ExtensionAudioUnit::internalRender(AudioUnitRenderActionFlags* actionFlags,
                                                  const AudioTimeStamp* timestamp, AUAudioFrameCount frameCount,
                                                  std::int64_t outputBusNumber, AudioBufferList* outputData,
                                                  const AURenderEvent* realtimeEventListHead,
                                                  AURenderPullInputBlock pullInputBlock) noexcept {
    if (internalRenderBlock_)
        return internalRenderBlock_(actionFlags, timestamp, frameCount, outputBusNumber, outputData,
                                    realtimeEventListHead, pullInputBlock);
    return AUAudioUnit::internalRender(actionFlags, timestamp, frameCount, outputBusNumber, outputData,
                                       realtimeEventListHead, pullInputBlock);
}

std::optional<PropertyListDictionary> VLAUv3ExtensionAudioUnit::fullState() const {
    const AudioComponentDescription& d = componentDescription();
    const auto entry = registration(d);
    // The codes are widened to 64-bit integers for the property list; a description with no
    // registration is saved as version 0.
    return PropertyListDictionary{
        {"type", static_cast<std::int64_t>(d.componentType)},
        {"subtype", static_cast<std::int64_t>(d.componentSubType)},
        {"manufacturer", static_cast<std::int64_t>(d.componentManufacturer)},
        {"version", static_cast<std::int64_t>(entry ? entry->version : 0)},
    };
}

std::vector<AUParameterAddress> VLAUv3ExtensionAudioUnit::parametersForOverviewWithCount(std::int64_t count) const {
    std::vector<AUParameterAddress> addresses;
    const auto tree = parameterTree();
    // The early return also keeps a negative count away from the loop.
    if (!tree || count <= 0) return addresses;
    for (const auto& parameter : tree->allParameters()) {
        if (static_cast<std::int64_t>(addresses.size()) >= count) break;
        addresses.push_back(parameter->address());
    }
    return addresses;
}

std::vector<std::size_t> VLAUv3ExtensionAudioUnit::supportedViewConfigurations(
    const std::vector<AUAudioUnitViewConfiguration>& availableViewConfigurations) const {
    // Starts from one slot per offered size and fills it with its own position: three sizes give
    // 0, 1, 2, and an empty list gives an empty result.
    std::vector<std::size_t> indexes(availableViewConfigurations.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    return indexes;
}
