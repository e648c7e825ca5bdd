#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The user defaults: a small store of named values (truth values, numbers, text) kept in a
// JSON object in one file. The standard defaults of a program live in
// $XDG_CONFIG_HOME/<program name>/user-defaults.json. Every change is written through to the
// file atomically (a temporary file renamed over the old one, mode 0600); a write that fails
// is logged, kept in memory and tried again by the next change or `synchronize()`. A file
// that is not a JSON object is logged and read as empty. Absent keys read false, 0 or none.
// Any thread except the render thread.
class UserDefaults {
public:
    // The standard defaults of this program, read from their file on first use.
    static UserDefaults& standard();

    // Defaults kept in `file` (its folder is made when missing); the file is read now.
    explicit UserDefaults(std::filesystem::path file);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The file of the standard defaults; none without a configuration folder.
    static std::optional<std::filesystem::path> standardFile();

    const std::filesystem::path& file() const noexcept { return file_; }

    // The value as a truth value: a stored truth value, a number other than 0, or the text
    // "true", "YES" or "1"; false for anything else and for an absent key.
    bool boolForKey(std::string_view key) const;

    // The value as a number: a stored number, 1 or 0 for a truth value, text that is a whole
    // decimal number; 0 for anything else and for an absent key. Whole numbers drop the
    // fraction and saturate at the ends of the signed 64-bit range.
    double doubleForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;

    // The value as text: stored text, or a number or truth value written out; none for an
    // absent key.
    std::optional<std::string> stringForKey(std::string_view key) const;

    // Stores the value under the key and writes the file. Numbers that are not finite are
    // refused with a logged error and leave the defaults unchanged.
    void set(bool value, std::string_view key);
    void set(double value, std::string_view key);
    void set(std::int64_t value, std::string_view key);
    void set(int value, std::string_view key) { set(static_cast<std::int64_t>(value), key); }
    void set(std::string_view value, std::string_view key);
    void set(const char* value, std::string_view key) { set(std::string_view(value), key); }

    // Removes the key and writes the file.
    void removeObjectForKey(std::string_view key);

    // Writes a change whose write failed; true when the file holds every value.
    bool synchronize();

private:
    void store(std::string_view key, nlohmann::json value);
    bool writeLocked();
    const nlohmann::json* findLocked(std::string_view key) const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
    bool unwritten_ = false;
};
