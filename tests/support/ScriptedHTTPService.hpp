#pragma once

#include "support/ProcessPeer.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testkit {

// An HTTP service on 127.0.0.1 at a free port for one test: Python's http.server running
// tests/fixtures/http/scripted_service.py, which answers from a list of answers in order (the
// last repeats) and records every request it receives. An answer is a JSON object with
// "status", "body" or "bodySize", "headers", "drop" (close without a reply) and "hang"
// (seconds before the reply); each connection serves one request. Control thread of the test.
class ScriptedHTTPService {
public:
    explicit ScriptedHTTPService(nlohmann::json answers);
    ~ScriptedHTTPService();
    ScriptedHTTPService(const ScriptedHTTPService&) = delete;
    ScriptedHTTPService& operator=(const ScriptedHTTPService&) = delete;

    // True once the service listens.
    bool ready() const { return port_ > 0; }
    int port() const { return port_; }

    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path = "") const;

    // The requests received so far, in order: objects with "method", "path", "headers"
    // (names as the client wrote them) and "body".
    std::vector<nlohmann::json> requests() const;

    // Waits until `count` requests have arrived; false after the hung-test bound.
    bool waitForRequests(std::size_t count) const;

private:
    std::filesystem::path folder_;
    std::unique_ptr<ProcessPeer> process_;
    int port_ = 0;
};

// The value of a request's header, whatever the case of its name; "" when absent.
std::string headerOf(const nlohmann::json& request, const std::string& name);

} // namespace testkit
