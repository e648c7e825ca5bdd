/*
 * Eight threads ask for the shared presets manager at the same time, and the test checks that each
 * got the one non-null instance.
 */
#include "app/presets/PresetsManager.hpp"
#include "support/PrivateHome.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(PresetsManager, SharedIsOneInstanceForEveryThread) {
    testkit::PrivateHome home;
    std::vector<PresetsManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes only its own element and the vector keeps its size, so the writes
        // need no lock.
        threads.emplace_back([&seen, i] { seen[i] = PresetsManager::shared().get(); });
    }
    for (auto& t : threads) t.join();
    ASSERT_NE(PresetsManager::shared(), nullptr);
    for (auto* s : seen) EXPECT_EQ(s, PresetsManager::shared().get());
}
