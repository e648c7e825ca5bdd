#pragma once

// An ordered list of observers published as immutable snapshots: writers copy the list,
// change the copy and publish it; a reader takes the snapshot as it stands and walks it
// without waiting, so an observer added or removed meanwhile does not disturb a walk in
// progress. Observers are held strongly and removed by object identity.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

template <class Observer>
class VLMIDIObserverList {
public:
    using List = std::vector<std::shared_ptr<Observer>>;

    VLMIDIObserverList() : list_(std::make_shared<const List>()) {}

    // The list as it stands. Any thread.
    std::shared_ptr<const List> snapshot() const { return list_.load(); }
    std::size_t size() const { return snapshot()->size(); }

    // Appends `observer`; returns the new count. Any thread.
    std::size_t add(std::shared_ptr<Observer> observer) {
        return change([&](List& list) { list.push_back(std::move(observer)); });
    }
    // Removes every entry that is `observer`; returns the count left. Any thread.
    std::size_t remove(const Observer* observer) {
        return change([&](List& list) { std::erase_if(list, [&](const auto& o) { return o.get() == observer; }); });
    }
    // Empties the list. Any thread.
    void removeAll() {
        change([](List& list) { list.clear(); });
    }

    // Calls `call(observer)` for each observer of the current snapshot, in order. Any thread.
    template <class Call>
    void forEach(Call&& call) const {
        const auto list = snapshot();
        for (const auto& observer : *list) call(*observer);
    }

private:
    template <class Change>
    std::size_t change(Change&& changeList) {
        std::lock_guard lock(writeMutex_);
        auto copy = std::make_shared<List>(*list_.load());
        changeList(*copy);
        const std::size_t count = copy->size();
        list_.store(std::move(copy));
        return count;
    }

    std::mutex writeMutex_; // serialises writers
    std::atomic<std::shared_ptr<const List>> list_;
};
