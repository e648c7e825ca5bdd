/*
 * Moves a test into a temporary home by changing the process environment through setVariable, and
 * undoes the changes and deletes the folder on destruction.
 */
#include "support/PrivateHome.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testkit {

PrivateHome::PrivateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "home-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern holds the real path only after this call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a private home");
    root_ = pattern;
    setVariable("HOME", root_.string());
    setVariable("XDG_DATA_HOME", data().string());
    setVariable("XDG_CACHE_HOME", cache().string());
    setVariable("XDG_CONFIG_HOME", config().string());
}

PrivateHome::~PrivateHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void PrivateHome::setVariable(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change saves the old value: after HOME goes from A to B to C, A comes back.
    // An unset variable is saved as nullopt.
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}  // namespace testkit
