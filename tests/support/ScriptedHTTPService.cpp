/*
 * Runs a scripted Python HTTP server in a process of its own for a test and exchanges data with it
 * through files in a temporary folder. The constructor writes the answers, starts the script, then
 * polls for the file that tells the port. The request log is read afresh on each call, so the
 * object caches no requests. When the folder or the process cannot be made, the port stays 0 and
 * ready() is false.
 */
#include "support/ScriptedHTTPService.hpp"

#include "support/Waiting.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testkit {

namespace {

std::filesystem::path serviceScript() {
    const char* source = std::getenv("VELORA_SOURCE_DIR");
    const std::filesystem::path root = source ? source : ".";
    return root / "tests" / "fixtures" / "http" / "scripted_service.py";
}

std::string lowered(std::string text) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // for which it is undefined.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

ScriptedHTTPService::ScriptedHTTPService(nlohmann::json answers) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velora-http-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path; on failure folder_
    // stays empty and the destructor removes nothing.
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    std::ofstream(folder_ / "answers.json") << answers.dump();
    std::ofstream(folder_ / "requests.jsonl").flush();
    // Debian's interpreter, as every other check of the suite runs: a version manager's shim
    // first on PATH can take seconds to start one on a loaded machine.
    process_ = std::make_unique<ProcessPeer>(std::vector<std::string>{
        "/usr/bin/python3", serviceScript().string(), (folder_ / "port").string(), (folder_ / "requests.jsonl").string(),
        (folder_ / "answers.json").string()});
    if (!process_->started()) return;
    waitUntil([&] {
        std::ifstream file(folder_ / "port");
        return static_cast<bool>(file >> port_);
    });
}

ScriptedHTTPService::~ScriptedHTTPService() {
    // The process object goes first, since its script works on files in the folder removed next.
    process_.reset();
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string ScriptedHTTPService::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<nlohmann::json> ScriptedHTTPService::requests() const {
    std::vector<nlohmann::json> requests;
    std::ifstream file(folder_ / "requests.jsonl");
    std::string line;
    while (std::getline(file, line)) {
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        // A line still being written is read on the next call.
        if (parsed.is_discarded()) break;
        requests.push_back(std::move(parsed));
    }
    return requests;
}

bool ScriptedHTTPService::waitForRequests(std::size_t count) const {
    return waitUntil([&] { return requests().size() >= count; });
}

std::string headerOf(const nlohmann::json& request, const std::string& name) {
    for (const auto& [field, value] : request.at("headers").items())
        if (lowered(field) == lowered(name)) return value.get<std::string>();
    return {};
}

} // namespace testkit
