#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The user info of a notification, by key.
using NotificationUserInfo = std::map<std::string, std::any>;

// One posted notification: its name, an optional object (usually the sender) and
// an optional dictionary.
struct Notification {
    std::string name;
    std::any object;
    NotificationUserInfo userInfo;

    // The user-info value under `key` when it holds a T, else null.
    template <class T>
    const T* userInfoValue(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }

    // The object when it holds a T, else null.
    template <class T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

// Delivers notifications by name to the observers registered for that name,
// synchronously on the posting thread, in the order the observers were added.
// An observer removed while a notification is being delivered is not called
// afterwards. All methods may be called from any thread except the render thread,
// also from inside an observer.
class NotificationCenter {
public:
    using ObserverToken = std::uint64_t;
    using Block = std::function<void(const Notification&)>;

    // The process's default centre, created on first use.
    static std::shared_ptr<NotificationCenter> defaultCenter();

    // A private centre.
    NotificationCenter() = default;

    // Adds `block` for notifications named `name` (empty: every name), owned by
    // `observer` (may be null), for removal by owner. Returns the observer's token.
    ObserverToken addObserver(const void* observer, const std::string& name, Block block);

    // Adds `block` without an owner.
    ObserverToken addObserver(const std::string& name, Block block);

    // Removes the observer with this token.
    void removeObserver(ObserverToken token);
    // Removes every observer owned by `observer`.
    void removeObserver(const void* observer);
    // Removes the observers owned by `observer` for `name`.
    void removeObserver(const void* observer, const std::string& name);

    // Delivers a notification to the matching observers before returning.
    void post(const std::string& name, std::any object = {}, NotificationUserInfo userInfo = {});
    void post(const Notification& notification);

    // Number of registered observers.
    std::size_t observerCount() const;

private:
    struct Entry {
        ObserverToken token;
        const void* observer;
        std::string name;
        Block block;
        std::atomic<bool> removed{false};
    };

    void removeWhere(const std::function<bool(const Entry&)>& match);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    ObserverToken nextToken_ = 1;
};
