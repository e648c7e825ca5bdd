#pragma once

#include "platform/foundation/URLSession.hpp"

#include <atomic>
#include <memory>
#include <mutex>

// One request of a URL session: made suspended, started by `resume()`, finished by its
// completion on the session's delegate queue, which runs at most once (cancelled too),
// and never after the session has gone.
// Any thread except the render thread.
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
public:
    enum class State { running = 0, suspended = 1, canceling = 2, completed = 3 };

    URLSessionDataTask(std::weak_ptr<URLSession> session, URLRequest request, URLSessionDataTaskCompletion completion);

    const URLRequest& originalRequest() const noexcept { return request_; }
    State state() const noexcept { return state_.load(); }

    // Starts the exchange; later calls, and calls after the session has gone, do nothing.
    void resume();

    // Stops the exchange, or the task before its start; the completion gets
    // `NSURLErrorCancelled`. Does nothing once the task has finished.
    void cancel();

private:
    friend class URLSession;

    // Hands the completion over once; the later calls get an empty function.
    URLSessionDataTaskCompletion takeCompletion();

    std::weak_ptr<URLSession> session_;
    const URLRequest request_;
    std::mutex mutex_;
    URLSessionDataTaskCompletion completion_;
    std::atomic<State> state_{State::suspended};
};
