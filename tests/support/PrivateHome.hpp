#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace testkit {

// A home of the test's own: a fresh folder below the temporary directory with HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME pointing into it (data, cache, config)
// while the object lives; the variables get their old values back and the folder is removed
// at the end. Control thread of the test.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }
    std::filesystem::path cache() const { return root_ / "cache"; }
    std::filesystem::path config() const { return root_ / "config"; }

    // Sets (or, with none, removes) one more environment variable until the end.
    void setVariable(const std::string& name, const std::optional<std::string>& value);

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testkit
