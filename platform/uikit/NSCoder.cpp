/*
 * Builds an ordered list of named values and feeds it to an object's setter callback.
 */
#include "platform/uikit/NSCoder.hpp"

#include "platform/uikit/UIKitSupport.hpp"

NSCoder NSCoder::refusing() {
    NSCoder coder;
    coder.refuses_ = true;
    return coder;
}

NSCoder& NSCoder::set(std::string key, NSCoderValue value) {
    // A repeated key is not replaced; both values are applied in order.
    entries_.push_back({std::move(key), std::move(value)});
    return *this;
}

bool NSCoder::applyEach(const char* owner,
                        const std::function<bool(const std::string&, const NSCoderValue&)>& setter) const {
    // Values before a failure have already been applied, so the caller must discard the object.
    for (const Entry& entry : entries_) {
        if (!setter(entry.key, entry.value)) {
            platform::uikitError(std::string(owner) + ": the archive's value \"" + entry.key + "\" has no setter of its kind");
            return false;
        }
    }
    return true;
}
