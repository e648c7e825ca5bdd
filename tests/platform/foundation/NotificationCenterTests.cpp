/*
 * Exercises a notification centre that calls observers by name, synchronously, on the thread that
 * posts. Each test builds its own centre, registers lambdas that write to local variables, posts,
 * and checks those variables straight afterwards. That works because post returns only after
 * delivery. The tests also cover removal, including removal and posting from inside an observer,
 * and posts from several threads.
 */
#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(NotificationCenter, DeliversByNameInOrderOfRegistrationBeforePostReturns) {
    NotificationCenter center;
    std::vector<std::string> seen;
    center.addObserver("A", [&](const Notification& n) { seen.push_back("first " + n.name); });
    center.addObserver("B", [&](const Notification& n) { seen.push_back("other " + n.name); });
    center.addObserver("A", [&](const Notification& n) { seen.push_back("second " + n.name); });
    // An empty name observes whatever is posted, yet still takes its turn in registration order.
    center.addObserver("", [&](const Notification& n) { seen.push_back("any " + n.name); });
    center.post("A");
    EXPECT_EQ(seen, (std::vector<std::string>{"first A", "second A", "any A"}));
}

TEST(NotificationCenter, CarriesTheObjectAndTheDictionary) {
    NotificationCenter center;
    std::string object;
    double value = 0;
    center.addObserver("changed", [&](const Notification& n) {
        if (auto o = n.objectAs<std::string>()) object = *o;
        if (auto v = n.userInfoValue<double>("normalized")) value = *v;
        // A lookup with the wrong type gives null, just as a missing key does: 0.25 is stored as a
        // double and is not converted to int.
        EXPECT_EQ(n.userInfoValue<int>("normalized"), nullptr);
        EXPECT_EQ(n.userInfoValue<double>("missing"), nullptr);
    });
    center.post("changed", std::string("instrument"), {{"normalized", 0.25}});
    EXPECT_EQ(object, "instrument");
    EXPECT_EQ(value, 0.25);
}

TEST(NotificationCenter, RemovesByTokenByOwnerAndByOwnerAndName) {
    NotificationCenter center;
    int owner = 0, other = 0;
    int a = 0, b = 0, c = 0;
    auto token = center.addObserver("X", [&](const Notification&) { ++a; });
    center.addObserver(&owner, "X", [&](const Notification&) { ++b; });
    center.addObserver(&owner, "Y", [&](const Notification&) { ++b; });
    center.addObserver(&other, "X", [&](const Notification&) { ++c; });
    // The token takes away the first observer, and owner with "X" the second. Posting X then
    // reaches only the other owner (c = 1), and posting Y reaches the owner's remaining observer
    // (b = 1).
    center.removeObserver(token);
    center.removeObserver(&owner, "X");
    center.post("X");
    center.post("Y");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    center.removeObserver(&owner);
    // A null owner matches nothing here, so the other owner's observer is the one left.
    center.removeObserver(static_cast<const void*>(nullptr));
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, AnObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
    NotificationCenter center;
    int later = 0;
    NotificationCenter::ObserverToken second = 0;
    // The lambda captures second by reference because the token is assigned only after this
    // registration.
    center.addObserver("X", [&](const Notification&) { center.removeObserver(second); });
    second = center.addObserver("X", [&](const Notification&) { ++later; });
    center.post("X");
    EXPECT_EQ(later, 0);
    // Posting from inside an observer must work; a centre that held a plain mutex while calling
    // observers would hang here.
    center.addObserver("X", [&](const Notification&) { center.post("Y"); });
    center.addObserver("Y", [&](const Notification&) { ++later; });
    // The first observer now removes a token that is already gone, which must do no harm; the
    // single count comes from Y.
    center.post("X");
    EXPECT_EQ(later, 1);
}

TEST(NotificationCenter, PostsFromSeveralThreadsReachTheObserverOnTheirOwnThread) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<int> onOtherThread{0};
    const auto mainId = std::this_thread::get_id();
    center.addObserver("T", [&](const Notification&) {
        ++calls;
        if (std::this_thread::get_id() != mainId) ++onOtherThread;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 100; ++k) center.post("T");
        });
    for (auto& t : threads) t.join();
    // Four threads post 100 times each. Equal totals show that no call was handed to the main
    // thread.
    EXPECT_EQ(calls, 400);
    EXPECT_EQ(onOtherThread, 400);
    EXPECT_EQ(NotificationCenter::defaultCenter(), NotificationCenter::defaultCenter());
}
