/*
 * Runs HTTP exchanges on libcurl with one background thread per session. `start` checks a request
 * on the caller's thread, queues its task under the mutex and wakes the transfer thread; `run`
 * then gives the task an easy handle, drives the handles through the multi handle and gathers the
 * reply in the callbacks. Success, failure, refusal and cancellation end in `deliver`, which takes
 * the completion out of the task and posts it to the delegate queue. Easy handles belong to the
 * transfer thread, so other threads reach them only through the two lists.
 */
#include "platform/foundation/URLSession.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/URLSessionDataTask.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::string> findField(const std::vector<std::pair<std::string, std::string>>& fields,
                                     std::string_view name) {
    // The first match wins, so of two fields with the same name only the earlier value is
    // returned.
    for (const auto& [field, value] : fields)
        if (equalIgnoringCase(field, name)) return value;
    return std::nullopt;
}

// A token of HTTP: the characters a method or a header name may hold.
bool isToken(std::string_view text) {
    static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Keeps visible ASCII only: controls, space, DEL and bytes from 128 up fail. Barring the
        // colon keeps a name such as "A:B" from being split at the wrong place.
        return u > 32 && u < 127 && kSeparators.find(c) == std::string_view::npos;
    });
}

bool isFieldValue(std::string_view text) {
    // The length is given because the set itself holds a NUL, where a plain literal would end. A
    // line break would start another header line, and a NUL would cut the value short as a C
    // string.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string lowered(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isLoopbackHost(std::string host) {
    host = lowered(std::move(host));
    if (host == "localhost") return true;
    // An IPv6 host comes out of the URL in brackets, which `inet_pton` does not accept: "[::1]"
    // becomes "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

struct URLParts {
    std::string scheme;
    std::string host;
};

std::optional<URLParts> splitURL(std::string_view url) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<URLParts> parts;
    // The flag lets schemes parse that libcurl cannot fetch, so `isAllowedAddress` turns them down
    // by scheme instead of the address counting as malformed. An address without a scheme fails
    // here, since no default is asked for.
    if (curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        // A file address has no host.
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK)
            parts = URLParts{lowered(scheme), curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK ? host : ""};
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return parts;
}

Error urlError(std::int64_t code, std::string description, std::optional<std::string> reason = std::nullopt) {
    return Error::withDescription(NSURLErrorDomain, code, std::move(description), std::move(reason));
}

Error errorForTransfer(CURLcode result, bool tooLarge, const char* detail) {
    const std::optional<std::string> reason =
        detail && *detail ? std::optional<std::string>(detail) : std::optional<std::string>(curl_easy_strerror(result));
    // Tested before the code, because `onBody` stops a long reply by refusing data, which libcurl
    // reports as a write error and the switch would turn into an unknown error.
    if (tooLarge)
        return urlError(NSURLErrorDataLengthExceedsMaximum, "The reply is longer than the session reads.", reason);
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT: return urlError(NSURLErrorTimedOut, "The request timed out.", reason);
    case CURLE_COULDNT_RESOLVE_HOST:
        return urlError(NSURLErrorCannotFindHost, "A server with the specified hostname could not be found.", reason);
    case CURLE_COULDNT_CONNECT: return urlError(NSURLErrorCannotConnectToHost, "Could not connect to the server.", reason);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return urlError(NSURLErrorNetworkConnectionLost, "The network connection was lost.", reason);
    case CURLE_PEER_FAILED_VERIFICATION:
        return urlError(NSURLErrorServerCertificateUntrusted, "The certificate for this server is invalid.", reason);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return urlError(NSURLErrorSecureConnectionFailed, "A TLS error caused the secure connection to fail.", reason);
    case CURLE_URL_MALFORMAT: return urlError(NSURLErrorBadURL, "bad URL", reason);
    case CURLE_UNSUPPORTED_PROTOCOL: return urlError(NSURLErrorUnsupportedURL, "unsupported URL", reason);
    default: return urlError(NSURLErrorUnknown, "An unknown error occurred.", reason);
    }
}

} // namespace

void URLRequest::setValue(std::string value, std::string_view forHTTPHeaderField) {
    for (auto& [field, existing] : allHTTPHeaderFields) {
        // A match keeps the place and the spelling of the name already there: setting
        // "content-type" after "Content-Type" changes just the value.
        if (equalIgnoringCase(field, forHTTPHeaderField)) {
            existing = std::move(value);
            return;
        }
    }
    allHTTPHeaderFields.emplace_back(std::string(forHTTPHeaderField), std::move(value));
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const {
    return findField(allHTTPHeaderFields, field);
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    return findField(allHeaderFields, field);
}

// The transfer thread and what it owns: libcurl's multi handle with one easy handle per
// running task. The lists of tasks to start and to cancel are shared under the mutex; the
// rest is the thread's own.
struct URLSession::Transfers {
    // State of one exchange, filled by the callbacks. `running` holds it by pointer so its address
    // stays fixed, as libcurl keeps raw pointers to it and to `detail` until `release`.
    struct Transfer {
        std::shared_ptr<URLSessionDataTask> task;
        std::size_t limit = 0;
        std::string body;
        bool tooLarge = false;
        std::vector<std::pair<std::string, std::string>> headers;
        curl_slist* headerList = nullptr;
        char detail[CURL_ERROR_SIZE] = {};
    };

    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::shared_ptr<URLSessionDataTask>> toStart;
    std::vector<std::shared_ptr<URLSessionDataTask>> toCancel;
    bool stop = false;
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::thread thread;

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        // Checked before appending, so the body never grows past the limit. With a limit of 1000
        // and 900 bytes held, a piece of 100 is taken and one of 101 is refused; returning 0 for a
        // non-empty piece makes libcurl abort the transfer.
        if (transfer.body.size() + bytes > transfer.limit) {
            transfer.tooLarge = true;
            return 0;
        }
        transfer.body.append(data, bytes);
        return bytes;
    }

    // Header lines of each reply; a new status line (a redirect, an interim reply) starts over.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        std::string_view line(data, bytes);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            transfer.headers.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            auto value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            transfer.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return bytes;
    }

    // Ends one transfer, finished or not, on the transfer thread. The handle leaves the multi
    // handle before it is cleaned up, and the entry is erased last because it holds the header
    // list, the error buffer and the callbacks' target. References into the `Transfer` dangle
    // afterwards.
    void release(CURL* easy) {
        const auto found = running.find(easy);
        curl_multi_remove_handle(multi, easy);
        if (found != running.end()) curl_slist_free_all(found->second->headerList);
        curl_easy_cleanup(easy);
        if (found != running.end()) running.erase(found);
    }

    void run(URLSession& session) {
        while (true) {
            std::vector<std::shared_ptr<URLSessionDataTask>> starting, cancelling;
            {
                std::lock_guard lock(mutex);
                if (stop) break;
                starting.swap(toStart);
                cancelling.swap(toCancel);
            }
            // Starts go first, so a task started and cancelled within the same round is already in
            // `running` when the cancellation looks for it.
            for (const auto& task : starting) begin(session, task);
            for (const auto& task : cancelling) {
                const auto found = std::ranges::find_if(running, [&](const auto& entry) { return entry.second->task == task; });
                if (found == running.end()) continue;
                release(found->first);
                session.deliver(task, std::nullopt, std::nullopt, urlError(NSURLErrorCancelled, "cancelled"));
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int left = 0;
            // `finish` releases the handle, which invalidates the message, so handle and result
            // are passed by value.
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE) finish(session, message->easy_handle, message->data.result);
            // Sleeps until a socket is ready, a libcurl timer is due, a second has passed or
            // `curl_multi_wakeup` is called. A wakeup sent while the thread is busy is remembered
            // and ends the next poll at once, so a task queued just after the swap does not wait.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        while (!running.empty()) release(running.begin()->first);
    }

    void begin(URLSession& session, const std::shared_ptr<URLSessionDataTask>& task) {
        const auto& request = task->originalRequest();
        auto transfer = std::make_unique<Transfer>();
        transfer->task = task;
        transfer->limit = session.maximumResponseBytes();
        CURL* easy = curl_easy_init();
        if (!easy) {
            session.deliver(task, std::nullopt, std::nullopt, urlError(NSURLErrorUnknown, "An unknown error occurred."));
            return;
        }
        const auto parts = splitURL(request.url);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Holds for redirects from loopback http as well: one that leads to plain http ends as an
        // unsupported URL.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        // A proxy of the environment never sees requests to this machine.
        if (parts && isLoopbackHost(parts->host)) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        // Zero, negative, NaN and infinite intervals become 60 seconds; 0 would mean no limit to
        // libcurl. Longer ones are cut to a day, so 2.5 gives 2500 ms and the largest value,
        // 86,400,000, fits even a 32-bit `long`.
        const double seconds =
            std::isfinite(request.timeoutInterval) && request.timeoutInterval > 0 ? request.timeoutInterval : 60.0;
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min(seconds, 86400.0) * 1000.0));
        if (request.httpBody) {
            // The size is passed because a body may hold NUL bytes. libcurl does not copy the
            // body; it stays valid because `transfer->task` keeps the request alive until
            // `release`.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.httpBody->data());
            if (request.httpMethod != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());
        } else if (request.httpMethod == "HEAD") {
            // Tells libcurl to expect no body; sending HEAD as a mere custom name would leave it
            // waiting for one.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (request.httpMethod != "GET") {
            if (request.httpMethod == "POST") curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.httpMethod.c_str());
        }
        for (const auto& [field, value] : request.allHTTPHeaderFields)
            transfer->headerList = curl_slist_append(transfer->headerList, (field + ": " + value).c_str());
        // No interim "100 Continue" round trip before a body.
        transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfers::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfers::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->detail);
        running.emplace(easy, std::move(transfer));
        curl_multi_add_handle(multi, easy);
    }

    void finish(URLSession& session, CURL* easy, CURLcode result) {
        const auto found = running.find(easy);
        if (found == running.end()) return;
        auto& transfer = *found->second;
        // A copy, because `release` destroys the `Transfer` that holds the task. For the same
        // reason the error text, headers and body are taken out before `release` below.
        auto task = transfer.task;
        if (result != CURLE_OK) {
            auto error = errorForTransfer(result, transfer.tooLarge, transfer.detail);
            release(easy);
            session.deliver(task, std::nullopt, std::nullopt, std::move(error));
            return;
        }
        // Any HTTP status counts as a finished exchange: a 404 arrives as a response with its
        // body, not as an error.
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        HTTPURLResponse response;
        response.url = effective ? effective : task->originalRequest().url;
        response.statusCode = status;
        response.allHeaderFields = std::move(transfer.headers);
        auto body = std::move(transfer.body);
        release(easy);
        session.deliver(task, std::move(body), std::move(response), std::nullopt);
    }
};

std::shared_ptr<URLSession> URLSession::shared() {
    // Lives for the whole process: completions may still arrive while statics are destroyed.
    static const auto* session = new std::shared_ptr<URLSession>(make());
    return *session;
}

std::shared_ptr<URLSession> URLSession::make(std::shared_ptr<DispatchQueue> delegateQueue,
                                             std::size_t maximumResponseBytes) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!delegateQueue) delegateQueue = std::make_shared<DispatchQueue>("URLSession");
    return std::shared_ptr<URLSession>(new URLSession(std::move(delegateQueue), maximumResponseBytes));
}

URLSession::URLSession(std::shared_ptr<DispatchQueue> delegateQueue, std::size_t maximumResponseBytes)
    : delegateQueue_(std::move(delegateQueue)), maximumResponseBytes_(maximumResponseBytes),
      transfers_(std::make_unique<Transfers>()) {
    // The thread comes last, since it uses the multi handle, the queue and the limit. It holds a
    // plain `this` and does not keep the session alive, so the destructor has to join it.
    transfers_->multi = curl_multi_init();
    transfers_->thread = std::thread([this] { transfers_->run(*this); });
}

URLSession::~URLSession() {
    auto& t = *transfers_;
    {
        std::lock_guard lock(t.mutex);
        t.stop = true;
    }
    // Without the wakeup the join could wait out the poll's second. The multi handle is cleaned up
    // after the join, when `run` has released the easy handles in it.
    curl_multi_wakeup(t.multi);
    if (t.thread.joinable()) t.thread.join();
    curl_multi_cleanup(t.multi);
}

bool URLSession::isAllowedAddress(std::string_view url) {
    const auto parts = splitURL(url);
    if (!parts) return false;
    return parts->scheme == "https" || (parts->scheme == "http" && isLoopbackHost(parts->host));
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, URLSessionDataTaskCompletion completion) {
    // The task holds the session weakly, so the caller must keep the session for the task to run.
    return std::make_shared<URLSessionDataTask>(weak_from_this(), std::move(request), std::move(completion));
}

void URLSession::start(const std::shared_ptr<URLSessionDataTask>& task) {
    const auto& request = task->originalRequest();
    // The checks go from the address to the header fields, and the first failure is the one
    // reported. `begin` relies on them and does not check the method or the fields again.
    std::optional<Error> refused;
    if (!splitURL(request.url))
        refused = urlError(NSURLErrorBadURL, "bad URL");
    else if (!isAllowedAddress(request.url))
        refused = urlError(NSURLErrorAppTransportSecurityRequiresSecureConnection,
                           "The resource could not be loaded because a secure connection is required.",
                           "Only https, or plain http to this machine's loopback address, is fetched.");
    else if (!isToken(request.httpMethod))
        refused = urlError(NSURLErrorBadURL, "The request's method is not a valid HTTP method.");
    else if (!std::ranges::all_of(request.allHTTPHeaderFields,
                                  [](const auto& f) { return isToken(f.first) && isFieldValue(f.second); }))
        refused = urlError(NSURLErrorBadURL, "A header field of the request holds a line break or an invalid name.");
    if (refused) {
        deliver(task, std::nullopt, std::nullopt, std::move(refused));
        return;
    }
    {
        std::lock_guard lock(transfers_->mutex);
        transfers_->toStart.push_back(task);
    }
    curl_multi_wakeup(transfers_->multi);
}

void URLSession::cancel(const std::shared_ptr<URLSessionDataTask>& task) {
    {
        std::lock_guard lock(transfers_->mutex);
        // The handle may be in use on the transfer thread, so the cancellation is only left there
        // for `run` to carry out.
        transfers_->toCancel.push_back(task);
    }
    curl_multi_wakeup(transfers_->multi);
}

void URLSession::deliver(const std::shared_ptr<URLSessionDataTask>& task, std::optional<std::string> data,
                         std::optional<HTTPURLResponse> response, std::optional<Error> error) {
    // Two outcomes can meet here, such as a cancellation and a finished transfer; the first to
    // take the completion is reported and the other finds none.
    auto completion = task->takeCompletion();
    task->state_ = URLSessionDataTask::State::completed;
    if (!completion) return;
    delegateQueue_->async([completion = std::move(completion), data = std::move(data), response = std::move(response),
                           error = std::move(error)]() mutable {
        completion(std::move(data), std::move(response), std::move(error));
    });
}
