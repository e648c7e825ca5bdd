#pragma once

#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIFont.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One value of an interface archive.
using NSCoderValue =
    std::variant<bool, double, std::string, CGPoint, CGSize, CGRect, UIColor, UIFont>;

// An interface archive: named values built in code, in the order an object applies
// them through its setters while it is made from the archive. An archive may refuse
// to decode (as a damaged one does), and an object refuses an archive that names a
// value it has no setter for or gives a value of the wrong kind; either way no object
// results. Main thread.
class NSCoder {
public:
    struct Entry {
        std::string key;
        NSCoderValue value;
    };

    NSCoder() = default;
    NSCoder(std::initializer_list<Entry> entries) : entries_(entries) {}

    // An archive that refuses to decode anything.
    static NSCoder refusing();

    // Appends a value; returns the archive for chaining.
    NSCoder& set(std::string key, NSCoderValue value);

    const std::vector<Entry>& entries() const noexcept { return entries_; }

    // Hands every value, in order, to `setter`; stops at the first it does not take and
    // returns false with a logged error naming `owner`.
    bool applyEach(const char* owner, const std::function<bool(const std::string&, const NSCoderValue&)>& setter) const;
    bool refuses() const noexcept { return refuses_; }

private:
    std::vector<Entry> entries_;
    bool refuses_ = false;
};

namespace platform {

// The value as a `T` (a number also reads as any arithmetic type), or null when it holds
// another kind.
template <class T>
const T* archivedValue(const NSCoderValue& value) {
    return std::get_if<T>(&value);
}

// Reads a number into `out`; false for another kind.
template <class T>
bool archivedNumber(const NSCoderValue& value, T& out) {
    if (const double* d = std::get_if<double>(&value)) {
        out = static_cast<T>(*d);
        return true;
    }
    if (const bool* b = std::get_if<bool>(&value)) {
        out = static_cast<T>(*b);
        return true;
    }
    return false;
}

} // namespace platform
