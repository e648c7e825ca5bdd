/*
 * Keeps observer entries in a list under a mutex and calls the matching blocks with the mutex
 * released. Posting works on a snapshot of shared entries, so a block may add or remove observers
 * or post again without deadlock. Removal takes entries off the list and also marks them, and the
 * mark is what stops a delivery already under way from calling them.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>
#include <utility>

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    static const std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    return center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const void* observer, const std::string& name,
                                                                  Block block) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->block = std::move(block);
    std::lock_guard lock(mutex_);
    entry->token = nextToken_++;
    entries_.push_back(entry);
    return entry->token;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const std::string& name, Block block) {
    return addObserver(nullptr, name, std::move(block));
}

void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match) {
    // Keeps the entries alive past the unlock, because destroying a block can run destructors of
    // its captures, and those may call back into this centre.
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(mutex_);
        // The partition is stable because list order is delivery order. The match runs under the
        // mutex, so it must not call the centre.
        auto keep = std::stable_partition(entries_.begin(), entries_.end(),
                                          [&](const std::shared_ptr<Entry>& e) { return !match(*e); });
        for (auto it = keep; it != entries_.end(); ++it) {
            (*it)->removed = true;
            removed.push_back(*it);
        }
        entries_.erase(keep, entries_.end());
    }
    // The blocks are released here, outside the lock, unless a delivery still holds them.
}

void NotificationCenter::removeObserver(ObserverToken token) {
    removeWhere([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* observer) {
    // Blocks added without an owner are stored with null, so matching null would remove all of
    // them.
    if (!observer) return;
    removeWhere([observer](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    if (!observer) return;
    removeWhere([&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::post(const std::string& name, std::any object, NotificationUserInfo userInfo) {
    post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(mutex_);
        // An observer added after this snapshot is first called for a later notification.
        for (const auto& entry : entries_) {
            if (entry->name.empty() || entry->name == notification.name) matching.push_back(entry);
        }
    }
    for (const auto& entry : matching) {
        // The mark is read just before each call, so an observer removed by an earlier block in
        // this loop is skipped. Removal does not wait for a block that is already running on
        // another thread.
        if (!entry->removed && entry->block) entry->block(notification);
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
