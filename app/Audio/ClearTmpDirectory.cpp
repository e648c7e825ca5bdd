/*
 * Empties the process's temporary folder while keeping the folder itself; ownership is checked
 * before anything is listed, and the listing is finished before anything is removed.
 */
#include "app/Audio/ClearTmpDirectory.hpp"

#include "platform/foundation/FileDirectories.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

Error fileError(const std::error_code& ec, const std::string& what) {
    return Error::withDescription("NSCocoaErrorDomain", ec.value(), what + ": " + ec.message());
}

} // namespace

std::expected<void, Error> clearTmpDirectory() {
    namespace fs = std::filesystem;
    // For a path that ends in a slash, parent_path drops just the slash: a/b/ becomes a/b.
    const fs::path folder = fs::path(platform::temporaryDirectory()).parent_path();
    if (!platform::isOwnTemporaryFolder(folder))
        return std::unexpected(Error::withDescription("NSCocoaErrorDomain", 513,
                                                      "The folder " + folder.string() +
                                                          " is not this process's own temporary folder"));
    std::error_code ec;
    std::vector<fs::path> items;
    // Paths are collected first because deleting entries during the iteration leaves it
    // unspecified what the iterator still reports.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) items.push_back(it->path());
    if (ec) return std::unexpected(fileError(ec, "The temporary folder cannot be listed"));
    for (const fs::path& item : items) {
        // A symbolic link is removed itself, not followed, and an item that has already gone is no
        // error.
        fs::remove_all(item, ec);
        if (ec) return std::unexpected(fileError(ec, "Cannot remove " + item.filename().string()));
    }
    return {};
}
