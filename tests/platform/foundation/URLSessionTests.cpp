/*
 * Runs URLSession against scripted local HTTP services and checks what reaches the service and
 * what reaches the completion. Most tests go through fetch, which starts one task, waits for its
 * completion and returns a copy of the result. Completions may run on another thread, so they are
 * recorded under a lock and read back the same way. The last test uses the main queue instead,
 * where the test itself has to run the loop before a completion can arrive.
 */
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/URLSessionDataTask.hpp"
#include "support/ScriptedHTTPService.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using nlohmann::json;

namespace {

// What one completion received. Data and response are absent on failure, and the error is absent
// on success.
struct Outcome {
    std::optional<std::string> data;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
    // Taken inside the completion, the only place where the current queue can be asked about.
    bool onDelegateQueue = false;
};

// Completions of one session, counted and kept under a lock.
struct Completions {
    std::mutex mutex;
    std::vector<Outcome> outcomes;

    // The returned callback keeps a raw pointer to this object, so the object must outlive the
    // tasks it records. The queue is captured by itself, which avoids holding the session from
    // within its own task's callback.
    URLSessionDataTaskCompletion recorder(const std::shared_ptr<URLSession>& session) {
        return [this, queue = session->delegateQueue()](auto data, auto response, auto error) {
            std::lock_guard lock(mutex);
            outcomes.push_back({std::move(data), std::move(response), std::move(error), queue->isCurrent()});
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return outcomes.size();
    }
    // Returns a copy, so the caller can use it without the lock. With nothing recorded, at()
    // throws.
    Outcome first() {
        std::lock_guard lock(mutex);
        return outcomes.at(0);
    }
};

// Tasks start suspended, hence the resume(). If no completion arrives in time, the failure is
// recorded and an empty Outcome comes back, so callers can go on to their own checks without
// reading a missing entry.
Outcome fetch(const std::shared_ptr<URLSession>& session, URLRequest request) {
    Completions completions;
    session->dataTask(std::move(request), completions.recorder(session))->resume();
    EXPECT_TRUE(testkit::waitUntil([&] { return completions.count() == 1; }));
    return completions.count() ? completions.first() : Outcome{};
}

// Zero stands for no error, so comparing the result with an expected error code fails cleanly when
// the request succeeded.
std::int64_t errorCode(const Outcome& outcome) { return outcome.error ? outcome.error->code : 0; }

// A loopback port nothing listens on.
int closedPort() {
    // The socket is bound but never put into the listening state, and is closed again before the
    // port is returned, so a connection attempt there is refused.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing leaves the port at 0, which asks the system to pick a free one; getsockname then
    // reads back which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

} // namespace

TEST(URLSession, ARequestCarriesItsMethodHeadersAndBodyAndTheReplyComesBackOnTheDelegateQueue) {
    // One scripted answer serves all four requests of the loop below.
    testkit::ScriptedHTTPService service(json::array({{{"status", 200}, {"body", "{\"ok\":true}"},
                                                       {"headers", {{"X-Answer", "yes"}}}}}));
    ASSERT_TRUE(service.ready());
    const auto session = URLSession::make();
    struct Case {
        const char* method;
        std::optional<std::string> body;
    };
    const Case cases[] = {{"GET", std::nullopt}, {"POST", R"({"a":1})"}, {"PATCH", R"({"status":"x"})"},
                          {"DELETE", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        URLRequest request(service.url("/3.0/lists/7/members"), 60);
        request.httpMethod = c.method;
        request.setValue("apikey secret", "Authorization");
        request.setValue("text/plain", "Content-Type");
        // Field names are matched without regard to case, so this replaces the "text/plain" set
        // just above. The service is later expected to see only "application/json".
        request.setValue("application/json", "content-type");
        request.httpBody = c.body;
        const auto outcome = fetch(session, request);
        ASSERT_FALSE(outcome.error) << *outcome.error;
        EXPECT_TRUE(outcome.onDelegateQueue);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode, 200);
        EXPECT_EQ(outcome.response->valueForHTTPHeaderField("x-answer"), "yes");
        EXPECT_EQ(outcome.data, "{\"ok\":true}");
    }
    const auto requests = service.requests();
    // Requests are fetched one after another, so the service's list has the same order as the
    // cases and can be compared by index.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_EQ(requests[i]["method"], cases[i].method);
        EXPECT_EQ(requests[i]["path"], "/3.0/lists/7/members");
        EXPECT_EQ(testkit::headerOf(requests[i], "Authorization"), "apikey secret");
        // The content type is checked only where a body was sent.
        if (cases[i].body) {
            EXPECT_EQ(testkit::headerOf(requests[i], "Content-Type"), "application/json");
            EXPECT_EQ(requests[i]["body"], *cases[i].body);
        }
    }
}

TEST(URLSession, EveryHTTPStatusIsAResponseNotAnError) {
    const int statuses[] = {200, 201, 204, 400, 404, 500};
    json answers = json::array();
    // Answers are queued in the order of the statuses, and the loop below sends its requests in
    // that same order.
    for (const int status : statuses) answers.push_back({{"status", status}, {"body", "{}"}});
    testkit::ScriptedHTTPService service(answers);
    ASSERT_TRUE(service.ready());
    for (const int status : statuses) {
        SCOPED_TRACE(status);
        const auto outcome = fetch(URLSession::shared(), URLRequest(service.url("/")));
        ASSERT_FALSE(outcome.error) << *outcome.error;
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode, status);
        // A 204 reply carries no content by definition of HTTP, so the data is empty although the
        // script supplied "{}". It is still present, not absent.
        EXPECT_EQ(outcome.data, status == 204 ? "" : "{}");
    }
}

TEST(URLSession, TransportFailuresAreErrorsWithoutDataOrResponse) {
    testkit::ScriptedHTTPService service(json::array({{{"drop", true}}}));
    // This service accepts the request but holds back its reply far longer than the half-second
    // time-out used below.
    testkit::ScriptedHTTPService hanging(json::array({{{"hang", 120}}}));
    ASSERT_TRUE(service.ready());
    ASSERT_TRUE(hanging.ready());
    struct Case {
        const char* name;
        URLRequest request;
        std::int64_t code;
    };
    // Each case fails at a different stage: after connecting, while connecting, and while waiting
    // for the reply.
    const Case cases[] = {
        {"dropped connection", URLRequest(service.url("/")), NSURLErrorNetworkConnectionLost},
        {"no one listening", URLRequest("http://127.0.0.1:" + std::to_string(closedPort()) + "/"),
         NSURLErrorCannotConnectToHost},
        {"no reply within the time-out", URLRequest(hanging.url("/"), 0.5), NSURLErrorTimedOut},
    };
    const auto session = URLSession::make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = fetch(session, c.request);
        ASSERT_TRUE(outcome.error);
        // Callers tell failures apart by domain and code together, so both are checked.
        EXPECT_EQ(outcome.error->domain, NSURLErrorDomain);
        EXPECT_EQ(outcome.error->code, c.code) << *outcome.error;
        EXPECT_FALSE(outcome.data);
        EXPECT_FALSE(outcome.response);
        EXPECT_TRUE(outcome.onDelegateQueue);
    }
}

TEST(URLSession, RepliesAreReadUpToTheSessionsLimit) {
    // The default limit is 2^20, or 1048576 bytes.
    EXPECT_EQ(URLSession::shared()->maximumResponseBytes(), std::size_t{1} << 20);
    const auto session = URLSession::make(nullptr, 1000);
    // The limit is inclusive: 1000 bytes still arrive, 1001 fail. The five million byte reply
    // covers one far larger than the limit.
    const int sizes[] = {0, 1000, 1001, 5000000};
    json answers = json::array();
    for (const int size : sizes) answers.push_back({{"bodySize", size}});
    testkit::ScriptedHTTPService service(answers);
    ASSERT_TRUE(service.ready());
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        const auto outcome = fetch(session, URLRequest(service.url("/")));
        if (size <= 1000) {
            ASSERT_TRUE(outcome.data);
            EXPECT_EQ(outcome.data->size(), static_cast<std::size_t>(size));
        } else {
            EXPECT_EQ(errorCode(outcome), NSURLErrorDataLengthExceedsMaximum);
            // An oversized reply is not handed over cut short; the completion gets the error
            // alone.
            EXPECT_FALSE(outcome.data);
        }
    }
}

TEST(URLSession, OnlyHttpsOrPlainHttpToThisMachineIsFetched) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme is compared without regard to case, and the whole 127.x.x.x range counts as this
    // machine. The host must be matched in full: "127.0.0.1.example.com" merely begins like a
    // loopback address and is refused, as is the private address 10.0.0.1.
    const Case cases[] = {
        {"https://us1.api.example.com/3.0/lists/1", true},
        {"HTTPS://example.com/", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.3.4.5/", true},
        {"http://localhost:9/", true},
        {"http://[::1]:80/", true},
        {"http://example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/file", false},
        {"file:///etc/passwd", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(URLSession::isAllowedAddress(c.url), c.allowed) << c.url;

    // A refused address fails before anything is sent.
    for (const char* url : {"http://example.com/", "ftp://127.0.0.1/file", "file:///etc/passwd"}) {
        const auto outcome = fetch(URLSession::shared(), URLRequest(url));
        EXPECT_EQ(errorCode(outcome), NSURLErrorAppTransportSecurityRequiresSecureConnection) << url;
    }
    // Text that is no URL gets a different code from a well-formed URL that the rule above turns
    // down.
    EXPECT_EQ(errorCode(fetch(URLSession::shared(), URLRequest("not an address"))), NSURLErrorBadURL);
}

TEST(URLSession, HeaderFieldsWithLineBreaksAndInvalidMethodsAreRefusedUnsent) {
    testkit::ScriptedHTTPService service(json::array({{{"status", 200}}}));
    ASSERT_TRUE(service.ready());
    URLRequest injected(service.url("/"));
    // Sent as it stands, the line break would end this header and make "X-Other: y" a header of
    // its own.
    injected.setValue("apikey x\r\nX-Other: y", "Authorization");
    URLRequest badName(service.url("/"));
    badName.setValue("v", "Bad Name");
    URLRequest badMethod(service.url("/"));
    // The space would let the method spill over into the path part of the request line.
    badMethod.httpMethod = "GET /other";
    for (const auto& request : {injected, badName, badMethod})
        EXPECT_EQ(errorCode(fetch(URLSession::shared(), request)), NSURLErrorBadURL);
    // The service answers the next request first: nothing reached it before.
    EXPECT_FALSE(fetch(URLSession::shared(), URLRequest(service.url("/"))).error);
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST(URLSession, ACancelledTaskCompletesOnceWithCancelled) {
    testkit::ScriptedHTTPService hanging(json::array({{{"hang", 120}}}));
    ASSERT_TRUE(hanging.ready());
    const auto session = URLSession::make();
    Completions running, suspended;
    const auto task = session->dataTask(URLRequest(hanging.url("/")), running.recorder(session));
    task->resume();
    // Waiting until the request has arrived makes sure the cancel hits a task in flight, not one
    // still being set up.
    ASSERT_TRUE(hanging.waitForRequests(1));
    task->cancel();
    // The second cancel must not produce a second completion.
    task->cancel();
    const auto neverStarted = session->dataTask(URLRequest(hanging.url("/")), suspended.recorder(session));
    // A task cancelled before it was started still owes its completion, and the resume that
    // follows must not send it.
    neverStarted->cancel();
    neverStarted->resume();
    ASSERT_TRUE(testkit::waitUntil([&] { return running.count() == 1 && suspended.count() == 1; }));
    EXPECT_EQ(errorCode(running.first()), NSURLErrorCancelled);
    EXPECT_EQ(errorCode(suspended.first()), NSURLErrorCancelled);
    EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
    // Each completion ran once: a later round trip through the queue adds none.
    session->delegateQueue()->sync([] {});
    EXPECT_EQ(running.count(), 1u);
    EXPECT_EQ(suspended.count(), 1u);
    // Only the running task's request was seen, so the one cancelled early never went out.
    EXPECT_EQ(hanging.requests().size(), 1u);
}

TEST(URLSession, OnTheMainQueueCompletionsWaitForTheLoopAndASessionGoingAwayDropsItsTasks) {
    testkit::ScriptedHTTPService service(json::array({{{"status", 200}, {"body", "hi"}}}));
    testkit::ScriptedHTTPService hanging(json::array({{{"hang", 120}}}));
    ASSERT_TRUE(service.ready());
    ASSERT_TRUE(hanging.ready());
    auto session = URLSession::make(DispatchQueue::main());
    std::optional<std::string> data;
    session->dataTask(URLRequest(service.url("/")), [&](auto body, auto, auto) { data = body; })->resume();
    // Main-queue completions run only while the loop does, so waiting without running it would
    // never see the data.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return data.has_value(); }, testkit::kHungTestSeconds));
    EXPECT_EQ(data, "hi");

    std::atomic<bool> called{false};
    const auto task = session->dataTask(URLRequest(hanging.url("/")), [&](auto, auto, auto) { called = true; });
    task->resume();
    ASSERT_TRUE(hanging.waitForRequests(1));
    // Dropping the last session handle abandons the request in flight, while the test's own handle
    // keeps the task object alive.
    session.reset();
    // Gives a completion that might already be queued the chance to run, so the check below means
    // more than that the loop was idle.
    RunLoop::main().runPending();
    EXPECT_FALSE(called);
    // Calls on a task whose session is gone must have no effect; in particular, cancel delivers no
    // completion here.
    task->resume();
    task->cancel();
    RunLoop::main().runPending();
    EXPECT_FALSE(called);
}
