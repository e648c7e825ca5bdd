#pragma once

#include <string>

namespace testkit {

// Tests that switch a tempo session on run in a private network namespace that holds only
// the loopback interface, up, with multicast on and a multicast route, so no packet leaves
// the machine. A test calls `runInPrivateNetwork()` first: outside such a namespace it runs
// the same test again in a child process inside one (`unshare`, with a user namespace when
// not root, and `ip`) and reports how that went; inside, it sets the loopback up once and
// answers `inside`. Control thread of the test.
struct PrivateNetworkRun {
    enum class Outcome { inside, passed, failed, skipped, unavailable };
    Outcome outcome = Outcome::unavailable;
    std::string output; // the child's output, or why no namespace could be made
};

PrivateNetworkRun runInPrivateNetwork();

// True when a private network namespace must be made (running as root, as CI does), so
// a test fails rather than skips where none can be made.
bool privateNetworkRequired();

// The outcome for the calling test: returns true when the test body should run here; else
// records the child's result (or a skip or failure when no namespace could be made).
#define RUN_IN_PRIVATE_NETWORK_OR_RETURN()                                                            \
    do {                                                                                              \
        const auto run_ = ::testkit::runInPrivateNetwork();                                           \
        using Outcome_ = ::testkit::PrivateNetworkRun::Outcome;                                       \
        if (run_.outcome == Outcome_::unavailable) {                                                  \
            if (::testkit::privateNetworkRequired()) FAIL() << "no private network: " << run_.output; \
            GTEST_SKIP() << "no private network namespace can be made here: " << run_.output;         \
        }                                                                                             \
        if (run_.outcome == Outcome_::skipped) GTEST_SKIP() << run_.output;                           \
        if (run_.outcome != Outcome_::inside) {                                                       \
            EXPECT_EQ(run_.outcome, Outcome_::passed) << run_.output;                                 \
            return;                                                                                   \
        }                                                                                             \
    } while (false)

} // namespace testkit
