/*
 * Checks a slot whose callback can be replaced while another thread is calling through it. The
 * return value of call tells whether a callback ran, and a callback replaced in the middle of a
 * call lives on until that call is over. The threaded cases use atomic flags to hold a call open
 * or to end the calling loop.
 */
#include "framework/core/RenderCallbackSlot.hpp"

#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(RenderCallbackSlot, CallsWhatIsInstalledAndNothingWithoutACallback) {
    RenderCallbackSlot<void(int)> slot;
    EXPECT_FALSE(slot.isSet());
    EXPECT_FALSE(slot.call(1));
    int sum = 0;
    slot.set([&](int v) { sum += v; });
    EXPECT_TRUE(slot.call(2));
    slot.set(nullptr);
    EXPECT_FALSE(slot.call(3));
    EXPECT_EQ(sum, 2);
}

TEST(RenderCallbackSlot, AReplacedCallbackIsFreedOnlyOnceNoCallUsesIt) {
    RenderCallbackSlot<void()> slot;
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watched = state;
    std::atomic<bool> inside{false}, release{false};
    slot.set([state, &inside, &release] {
        inside = true;
        while (!release) std::this_thread::yield();
    });
    // This leaves the callback's capture as the only owner of the integer, so the weak pointer
    // tells whether the callback still exists.
    state.reset();
    std::thread caller([&] { slot.call(); });
    ASSERT_TRUE(testkit::waitUntil([&] { return inside.load(); }));
    slot.set([] {});
    EXPECT_FALSE(watched.expired()) << "the running call keeps its callback";
    release = true;
    caller.join();
    slot.set([] {});
    EXPECT_TRUE(watched.expired()) << "freed at the next replacement, on the replacing thread";
}

TEST(RenderCallbackSlot, ReplacementsWhileAnotherThreadCallsNeverLoseOrMixCalls) {
    RenderCallbackSlot<void(int&)> slot;
    slot.set([](int& n) { n += 1; });
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    std::thread caller([&] {
        int n = 0;
        while (!done) {
            if (slot.call(n)) ++calls;
        }
        // The installed callbacks all add 1, so n must equal the number of calls that returned
        // true; a call reported but not run would make the two differ.
        EXPECT_EQ(n, calls.load());
    });
    for (int i = 0; i < 2000; ++i) slot.set([](int& n) { n += 1; });
    // The 2000 replacements may be over before the caller has made its first call, so the test
    // waits for one before ending the loop.
    ASSERT_TRUE(testkit::waitUntil([&] { return calls.load() > 0; }));
    done = true;
    caller.join();
}

} // namespace
