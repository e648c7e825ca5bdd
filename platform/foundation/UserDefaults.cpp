/*
 * Keeps named values in one JSON object in memory and mirrors it to a file. The constructor loads
 * the object; the getters look a value up under the mutex and convert it to the type asked for,
 * and changes go through `writeLocked`, which writes the whole object again. `unwritten_` records
 * that memory is ahead of the file, so a failed write is retried by a later change or
 * `synchronize`.
 */
#include "platform/foundation/UserDefaults.hpp"

#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/JSONValues.hpp"
#include "platform/foundation/OSLog.hpp"

#include <cmath>
#include <limits>
#include <system_error>

namespace {

const OSLog& defaultsLog() {
    static const OSLog log("org.velora.platform", "defaults");
    return log;
}

void complain(const std::string& text) { os_log_message(defaultsLog(), OSLogType::error, text); }

std::int64_t saturatedWhole(double value) {
    if (std::isnan(value)) return 0;
    // As a double this constant rounds up to 2^63, one past the largest value, so the comparison
    // has to be `>=`. Both bounds come before the cast, which is undefined out of range and
    // otherwise cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    constexpr double top = 9223372036854775807.0;
    if (value >= top) return std::numeric_limits<std::int64_t>::max();
    if (value <= -top) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// A whole decimal number written as text, like "-12"; none for anything else.
std::optional<std::int64_t> decimalText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    try {
        const long long value = std::stoll(text, &used, 10);
        // `used` counts the characters read: "12abc" stops at 2 of 5 and is refused. Text without
        // digits, or beyond 64 bits, makes `stoll` throw and gives none too.
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::filesystem::path> UserDefaults::standardFile() {
    const auto config = platform::xdgConfigHome();
    if (!config) return std::nullopt;
    return *config / platform::runningProgramName() / "user-defaults.json";
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardFile().value_or(std::filesystem::path()));
    return defaults;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) {
        complain("no configuration folder: the user defaults are kept in memory only");
        return;
    }
    std::error_code ec;
    // A missing file just means nothing has been stored yet, so it is not logged.
    if (!std::filesystem::exists(file_, ec)) return;
    const auto bytes = platform::readWholeFile(file_);
    const auto parsed = bytes ? platform::parseJSON(*bytes) : std::nullopt;
    if (!parsed || !parsed->is_object()) {
        complain("ignoring " + file_.string() + ": it is not a JSON object");
        return;
    }
    values_ = *parsed;
}

// The pointer leads into `values_`, so the caller holds the mutex until done with it.
const nlohmann::json* UserDefaults::findLocked(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &*found;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto* value = findLocked(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        return text == "true" || text == "YES" || text == "1";
    }
    return false;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto* value = findLocked(key);
    if (!value) return 0.0;
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (const auto real = platform::realNumber(*value)) return *real;
    if (value->is_string()) {
        if (const auto whole = decimalText(value->get<std::string>())) return static_cast<double>(*whole);
    }
    return 0.0;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    {
        std::lock_guard lock(mutex_);
        const auto* value = findLocked(key);
        if (!value) return 0;
        if (const auto whole = platform::wholeNumber(*value)) return *whole;
        if (value->is_string()) return decimalText(value->get<std::string>()).value_or(0);
    }
    // The block above has released the mutex by now, which `doubleForKey` locks again;
    // `std::mutex` is not recursive.
    return saturatedWhole(doubleForKey(key));
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto* value = findLocked(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // Stored text has returned above, because `dump` would put quotes round it; here a stored
    // `true` gives "true".
    return value->dump();
}

void UserDefaults::set(bool value, std::string_view key) { store(key, value); }

void UserDefaults::set(double value, std::string_view key) {
    // JSON has no form for NaN or infinity; the library would write them as null.
    if (!std::isfinite(value)) {
        complain("refusing a number that is not finite for \"" + std::string(key) + "\"");
        return;
    }
    store(key, value);
}

void UserDefaults::set(std::int64_t value, std::string_view key) { store(key, value); }

void UserDefaults::set(std::string_view value, std::string_view key) { store(key, std::string(value)); }

void UserDefaults::store(std::string_view key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    values_[std::string(key)] = std::move(value);
    unwritten_ = true;
    writeLocked();
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    // Removing an absent key changes nothing, but still goes on to write when an earlier change is
    // pending.
    if (values_.erase(std::string(key)) == 0 && !unwritten_) return;
    unwritten_ = true;
    writeLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // With nothing pending the file is not touched. Without a file the answer is true until the
    // first change and false after it.
    return !unwritten_ || writeLocked();
}

bool UserDefaults::writeLocked() {
    if (file_.empty()) return false;
    const auto written =
        platform::saveFile(values_.dump(2) + "\n", file_.parent_path(), file_.filename().string());
    if (!written) {
        complain("could not write " + file_.string() + ": " + written.error().description());
        return false;
    }
    unwritten_ = false;
    return true;
}
