#pragma once

// What the mailing-list tests share: a client pointed at a scripted service, its log lines
// gathered from whatever thread writes them, and a scratch defaults store.

#include "app/PopUpControllers/MailingListService.hpp"

#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ScriptedHTTPService.hpp"
#include "support/Waiting.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mailinglisttest {

inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef-us9";
inline constexpr const char* kList = "1234567";

// Log lines of the clients that write here; they outlive the test that made them, since a
// request may still complete after it.
class LogLines {
public:
    MailingListService::LogLine sink() const {
        return [state = state_](const std::string& line) {
            std::lock_guard lock(state->mutex);
            state->lines.push_back(line);
        };
    }
    std::vector<std::string> all() const {
        std::lock_guard lock(state_->mutex);
        return state_->lines;
    }
    void clear() {
        std::lock_guard lock(state_->mutex);
        state_->lines.clear();
    }
    std::optional<std::string> containing(const std::string& text) const {
        for (const auto& line : all())
            if (line.find(text) != std::string::npos) return line;
        return std::nullopt;
    }
    bool waitFor(const std::string& text) const {
        return testkit::waitUntil([&] { return containing(text).has_value(); });
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A folder of the test's own, removed at its end.
struct ScratchFolder {
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velora-mailing-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

inline std::shared_ptr<UserDefaults> scratchDefaults(const ScratchFolder& folder) {
    return std::make_shared<UserDefaults>(folder.path / "group-defaults.json");
}

inline MailingListSettings settingsFor(const testkit::ScriptedHTTPService& service, std::optional<std::string> key) {
    return {service.url(), kList, std::move(key)};
}

inline std::shared_ptr<MailingListService> clientOf(const testkit::ScriptedHTTPService& service, const LogLines& lines,
                                                    std::shared_ptr<UserDefaults> defaults,
                                                    std::optional<std::string> key = kKey) {
    return std::make_shared<MailingListService>(settingsFor(service, std::move(key)), URLSession::shared(),
                                                std::move(defaults), lines.sink());
}

} // namespace mailinglisttest
