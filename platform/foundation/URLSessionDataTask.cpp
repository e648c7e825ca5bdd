/*
 * Moves one request through its states: atomic state changes decide which call of `resume` or
 * `cancel` acts, and the mutex lets a single taker have the completion.
 */
#include "platform/foundation/URLSessionDataTask.hpp"

#include <utility>

URLSessionDataTask::URLSessionDataTask(std::weak_ptr<URLSession> session, URLRequest request,
                                       URLSessionDataTaskCompletion completion)
    : session_(std::move(session)), request_(std::move(request)), completion_(std::move(completion)) {}

void URLSessionDataTask::resume() {
    auto expected = State::suspended;
    // Of several calls, one finds `suspended` and goes on, so a task is queued once at most.
    if (!state_.compare_exchange_strong(expected, State::running)) return;
    if (const auto session = session_.lock()) session->start(shared_from_this());
}

void URLSessionDataTask::cancel() {
    const auto session = session_.lock();
    if (!session) return;
    auto expected = State::suspended;
    // A task not yet started is unknown to the transfer thread, so its cancellation is delivered
    // right here.
    if (state_.compare_exchange_strong(expected, State::canceling)) {
        session->deliver(shared_from_this(), std::nullopt, std::nullopt,
                         Error::withDescription(NSURLErrorDomain, NSURLErrorCancelled, "cancelled"));
        return;
    }
    expected = State::running;
    if (state_.compare_exchange_strong(expected, State::canceling)) session->cancel(shared_from_this());
}

URLSessionDataTaskCompletion URLSessionDataTask::takeCompletion() {
    std::lock_guard lock(mutex_);
    return std::exchange(completion_, nullptr);
}
