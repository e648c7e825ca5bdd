#pragma once

#include "platform/foundation/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DispatchQueue;
class URLSessionDataTask;

// The error domain of the URL session, and the codes it reports.
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
enum URLErrorCode : std::int64_t {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
    NSURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
};

// One HTTP request: address, method, header fields, body and time-out. A plain value.
struct URLRequest {
    std::string url;
    std::string httpMethod = "GET";
    // In the order set; a later value for the same name (compared without case) replaces it.
    std::vector<std::pair<std::string, std::string>> allHTTPHeaderFields;
    std::optional<std::string> httpBody;
    // Seconds the whole exchange may take.
    double timeoutInterval = 60.0;

    URLRequest() = default;
    explicit URLRequest(std::string address, double timeoutSeconds = 60.0)
        : url(std::move(address)), timeoutInterval(timeoutSeconds) {}

    void setValue(std::string value, std::string_view forHTTPHeaderField);
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
};

// The status line and header fields of an HTTP reply. A plain value.
struct HTTPURLResponse {
    std::string url;
    std::int64_t statusCode = 0;
    // Names as the server wrote them, in its order.
    std::vector<std::pair<std::string, std::string>> allHeaderFields;

    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
};

// What a data task hands its completion: the reply's body and response, or the error.
// A finished exchange has data (perhaps empty) and a response and no error; a failed one
// has only the error.
using URLSessionDataTaskCompletion = std::function<void(std::optional<std::string> data,
                                                        std::optional<HTTPURLResponse> response,
                                                        std::optional<Error> error)>;

// A URL session over libcurl: data tasks made here run on one transfer thread of the
// session and hand their completions to the session's delegate queue, one at a time.
// Requests go over https with libcurl's certificate and host checks; plain http only to a
// loopback host (localhost, 127.0.0.0/8, ::1); any other address fails with
// `NSURLErrorAppTransportSecurityRequiresSecureConnection` before anything is sent.
// Replies are read up to `maximumResponseBytes`; a longer one fails with
// `NSURLErrorDataLengthExceedsMaximum`. Redirects are followed over https only.
// Any thread except the render thread.
class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    static constexpr std::size_t kDefaultMaximumResponseBytes = std::size_t{1} << 20;

    // The process's shared session; it lives for the whole process.
    static std::shared_ptr<URLSession> shared();

    // A session whose completions run on `delegateQueue` (none: a serial queue of its own).
    static std::shared_ptr<URLSession> make(std::shared_ptr<DispatchQueue> delegateQueue = nullptr,
                                            std::size_t maximumResponseBytes = kDefaultMaximumResponseBytes);

    // Cancels the tasks still running without calling their completions.
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    const std::shared_ptr<DispatchQueue>& delegateQueue() const noexcept { return delegateQueue_; }
    std::size_t maximumResponseBytes() const noexcept { return maximumResponseBytes_; }

    // A task for the request, suspended until `resume()`. The completion runs once on the
    // delegate queue.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, URLSessionDataTaskCompletion completion);

    // True when the address may be fetched: https, or http to a loopback host.
    static bool isAllowedAddress(std::string_view url);

private:
    friend class URLSessionDataTask;
    struct Transfers;

    URLSession(std::shared_ptr<DispatchQueue> delegateQueue, std::size_t maximumResponseBytes);

    void start(const std::shared_ptr<URLSessionDataTask>& task);
    void cancel(const std::shared_ptr<URLSessionDataTask>& task);
    void deliver(const std::shared_ptr<URLSessionDataTask>& task, std::optional<std::string> data,
                 std::optional<HTTPURLResponse> response, std::optional<Error> error);

    std::shared_ptr<DispatchQueue> delegateQueue_;
    std::size_t maximumResponseBytes_;
    std::unique_ptr<Transfers> transfers_;
};
