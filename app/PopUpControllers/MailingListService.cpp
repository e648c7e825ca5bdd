/*
 * Signs an email address up to a MailChimp list over its web API and remembers the address in the
 * group's preferences. `signUp` first fetches the member: a known one is patched to "subscribed",
 * an unknown one is posted as new. Both go through `subscribe`, which on success tags the member,
 * stores the address and, for a new member, shows the congratulations. Requests pass through
 * `send`, which needs a service key. The free functions at the end work on the one shared service.
 */
#include "app/PopUpControllers/MailingListService.hpp"

#include "app/Extensions/MD5.hpp"
#include "platform/foundation/BuildSettings.hpp"
#include "platform/foundation/Console.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/FilePersistence.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/URLSessionDataTask.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <map>
#include <mutex>

namespace {

// The UTF-8 forms of the horizontal blanks: tab and the space separators.
constexpr std::array<std::string_view, 19> kBlanks = {
    "\t", " ", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\x0B"};

// Gives the byte length of the blank at the front, or 0. A blank is matched as a whole UTF-8
// sequence, so trimming never cuts a character in half.
std::size_t blankAtFront(std::string_view text) {
    for (const auto blank : kBlanks)
        if (blank != "\x0B" && text.starts_with(blank)) return blank.size();
    return 0;
}

std::size_t blankAtBack(std::string_view text) {
    for (const auto blank : kBlanks)
        if (blank != "\x0B" && text.ends_with(blank)) return blank.size();
    return 0;
}

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 0x6, so two bytes.
        // A stray continuation byte such as 0x80 matches no form and yields 0.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The length is checked against the end first, which keeps the reads of `text[i + k]` in
        // range.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

// Guards the shared slot, both when it is replaced and when it is filled on first use.
std::mutex sharedMutex;
std::shared_ptr<MailingListService>& sharedSlot() {
    static std::shared_ptr<MailingListService> slot;
    return slot;
}

} // namespace

MailingListSettings MailingListSettings::from(const BuildSettings& settings) {
    return {settings.mailingListServiceAddress, settings.mailingListIdentifier, settings.mailingListKey};
}

std::string MailingListSettings::listBaseURL() const {
    // Trailing slashes come off a copy, so the joined path has a single slash whether or not the
    // configured address ends in one.
    std::string base = serviceAddress;
    while (base.ends_with('/')) base.pop_back();
    return base + "/3.0/lists/" + listID;
}

std::optional<std::string> MailingListSettings::authorization() const {
    // An empty key counts as no key; `send` then refuses to send.
    if (!apiKey || apiKey->empty()) return std::nullopt;
    return "apikey " + *apiKey;
}

std::shared_ptr<MailingListService> MailingListService::shared() {
    std::lock_guard lock(sharedMutex);
    auto& slot = sharedSlot();
    // Created under the lock, so two threads asking first at the same time get the same service.
    if (!slot)
        slot = std::make_shared<MailingListService>(MailingListSettings::from(BuildSettings::current()),
                                                    URLSession::shared(), groupDefaults());
    return slot;
}

void MailingListService::setShared(std::shared_ptr<MailingListService> service) {
    std::lock_guard lock(sharedMutex);
    sharedSlot() = std::move(service);
}

MailingListService::MailingListService(MailingListSettings settings, std::shared_ptr<URLSession> session,
                                       std::shared_ptr<UserDefaults> defaults, LogLine log)
    : settings_(std::move(settings)), session_(std::move(session)), defaults_(std::move(defaults)),
      log_(std::move(log)) {}

std::shared_ptr<UserDefaults> MailingListService::groupDefaults() {
    // One suite per folder, shared by every client of the process so that writes never race.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<UserDefaults>> suites;
    const auto& group = BuildSettings::current().groupIdentifier;
    const auto folder = platform::sharedContainerFolder(group);
    // No shared folder means no store: the service then runs with null defaults, reads no address
    // and saves none.
    if (!folder) return nullptr;
    const auto file = *folder / "Preferences" / (group + ".json");
    std::lock_guard lock(mutex);
    // Keyed by the full file path, so a different group or folder gets its own suite. `operator[]`
    // adds an empty entry at first use, which the next line fills.
    auto& suite = suites[file];
    if (!suite) suite = std::make_shared<UserDefaults>(file);
    return suite;
}

// Each pass removes one blank, and a length of 0 ends the loop. Only the view shrinks; the
// caller's text is untouched and is copied once at the end.
std::string MailingListService::trimmedEmail(std::string_view email) {
    while (const auto n = blankAtFront(email)) email.remove_prefix(n);
    while (const auto n = blankAtBack(email)) email.remove_suffix(n);
    return std::string(email);
}

// MailChimp names a member by the MD5 of the lowercase address. Trimming here as well gives the
// raw and the trimmed address the same hash.
std::string MailingListService::memberHash(std::string_view email) {
    std::string text = trimmedEmail(email);
    // The cast to `unsigned char` is needed because `std::tolower` is undefined for negative
    // values other than EOF.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return md5(text);
}

std::optional<std::string> MailingListService::storedMailingListEmail() const {
    if (!defaults_) return std::nullopt;
    return defaults_->stringForKey(kEmailKey);
}

void MailingListService::storeMailingListEmail(const std::string& email) const {
    if (!defaults_) return;
    defaults_->set(std::string_view(email), kEmailKey);
    defaults_->synchronize();
}

void MailingListService::log(const std::string& line) const {
    if (log_) log_(line);
    else platform::writeToConsole(line + "\n");
}

std::string MailingListService::memberURL(std::string_view email) const {
    return settings_.listBaseURL() + "/members/" + memberHash(email);
}

std::string MailingListService::loggableReply(std::string_view text) {
    return printableURLText(text, kLoggedReplyBytes);
}

// Reads the member's state from a reply, and gives nothing for missing data, malformed JSON, too
// deep nesting, or a "status" that is absent or no string. `{"status":"subscribed"}` gives
// "subscribed"; `{"status":404}` gives nothing, so an error reply with a numeric status counts as
// no member.
std::optional<std::string> MailingListService::memberStatus(const std::optional<std::string>& data) {
    if (!data) return std::nullopt;
    bool tooDeep = false;
    const auto reply = nlohmann::json::parse(
        *data,
        [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            // Returning false makes the parser drop values, which can still leave a valid but
            // incomplete document. The flag records that this happened so that the result is
            // refused.
            if (depth > kMaximumReplyDepth) tooDeep = true;
            return !tooDeep;
        },
        false);
    // With exceptions turned off in the parse call, malformed text arrives here as a discarded
    // value.
    if (tooDeep || reply.is_discarded() || !reply.is_object()) return std::nullopt;
    const auto status = reply.find("status");
    if (status == reply.end() || !status->is_string()) return std::nullopt;
    return status->get<std::string>();
}

// Returns false when there is no key, and in that case never calls `completion`; a caller whose
// own caller waits for an answer must give it itself.
bool MailingListService::send(
    const std::string& method, const std::string& url, const std::optional<std::string>& body,
    std::function<void(std::optional<std::string>, std::optional<HTTPURLResponse>, std::optional<Error>)> completion) {
    const auto authorization = settings_.authorization();
    if (!authorization) {
        log("Mailing list: no service key is configured; nothing is sent.");
        return false;
    }
    URLRequest request(url, kTimeoutSeconds);
    request.httpMethod = method;
    request.setValue(*authorization, "Authorization");
    request.setValue("application/json", "Content-Type");
    request.httpBody = body;
    // A data task is created suspended, so nothing is sent before `resume`.
    session_->dataTask(std::move(request), std::move(completion))->resume();
    return true;
}

void MailingListService::fetchMailingListMember(const std::string& email, MemberCompletion completion) {
    // The captured pointer keeps the service alive until the reply. It needs a service held by a
    // `shared_ptr`.
    auto self = shared_from_this();
    const bool sent = send("GET", memberURL(email), std::nullopt,
                           [self, completion](auto data, auto, auto error) {
                               // A transport error is reported just like an unknown member, so
                               // `signUp` then goes on to the request that adds one.
                               if (self->loggedTransportError(error)) {
                                   completion(false, std::nullopt);
                                   return;
                               }
                               const auto status = memberStatus(data);
                               // The body alone decides whether the member exists; the HTTP status
                               // code is not looked at.
                               completion(status.has_value(), status);
                           });
    // Queued rather than called directly, so the completion does not run before this method
    // returns, and it runs on the queue that also delivers the session's replies.
    if (!sent) session_->delegateQueue()->async([completion] { completion(false, std::nullopt); });
}

void MailingListService::addOrUpdateMailingListMember(bool exists, const std::optional<std::string>& status,
                                                      const std::string& email,
                                                      std::shared_ptr<UIViewController> presenter) {
    const std::string address = trimmedEmail(email);
    if (exists) {
        // Also true for an empty status. It affects only the log line: any existing member is
        // patched to "subscribed".
        if (status != "unsubscribed") log("User already exists in MailChimp list.");
        updateMailingListMemberStatus(address, "subscribed", std::move(presenter));
        return;
    }
    const nlohmann::json body = {{"email_address", address}, {"status", "subscribed"}};
    // Only this path asks for the congratulations; the update of an existing member passes false.
    subscribe("POST", settings_.listBaseURL() + "/members", body.dump(), address,
              {"User added to MailChimp list.", "Failed to add user to MailChimp list."}, std::move(presenter), true);
}

void MailingListService::signUp(const std::string& email, std::shared_ptr<UIViewController> presenter) {
    auto self = shared_from_this();
    const std::string address = trimmedEmail(email);
    // The callback holds the service and the presenter strongly, so both live at least until the
    // member lookup has answered.
    fetchMailingListMember(address, [self, address, presenter](bool exists, std::optional<std::string> status) {
        self->addOrUpdateMailingListMember(exists, status, address, presenter);
    });
}

void MailingListService::updateMailingListMemberStatus(const std::string& email, const std::string& status,
                                                       std::shared_ptr<UIViewController> presenter) {
    const std::string address = trimmedEmail(email);
    const nlohmann::json body = {{"status", status}};
    subscribe("PATCH", memberURL(address), body.dump(), address,
              {"Mailchimp member status updated successfully.", "Failed to update Mailchimp member status."},
              std::move(presenter), false);
}

// Common end of the add and update requests, with `lines` holding their log texts. A transport
// error or a reply other than 200 is logged and ends it there: no tag, no stored address, no
// alert.
void MailingListService::subscribe(const std::string& method, const std::string& url, const std::string& body,
                                   const std::string& address, Outcomes lines,
                                   std::shared_ptr<UIViewController> presenter, bool congratulate) {
    auto self = shared_from_this();
    send(method, url, body, [self, address, lines, presenter, congratulate](auto, auto response, auto error) {
        if (self->loggedTransportError(error)) return;
        if (!response || response->statusCode != 200) {
            self->log(lines.failure);
            return;
        }
        self->log(lines.success);
        // The tag request starts before the address is stored; the alert comes last.
        self->addMailingListTag(address, kTag);
        self->storeMailingListEmail(address);
        // The presenter becomes a weak pointer here, so the queued alert does not keep the screen
        // alive.
        if (congratulate) showSignUpCongratulations(presenter);
    });
}

// Logs and tests in one step, so a callback can return at once when this is true.
bool MailingListService::loggedTransportError(const std::optional<Error>& error) const {
    if (error) log("Error making MailChimp API request: " + error->localizedDescription());
    return error.has_value();
}

void MailingListService::addMailingListTag(const std::string& email, const std::string& tag) {
    // Yields `{"tags":[{"name":tag,"status":"active"}]}`, an array with one object.
    const nlohmann::json body = {{"tags", nlohmann::json::array({{{"name", tag}, {"status", "active"}}})}};
    auto self = shared_from_this();
    send("POST", memberURL(email) + "/tags", body.dump(), [self](auto data, auto response, auto error) {
        // The outcome is only logged: the address is stored by `subscribe` whether or not the tag
        // request succeeds.
        if (self->loggedTransportError(error) || !response) return;
        // The tag request answers success with 204, no content, unlike the 200 that `subscribe`
        // expects.
        if (response->statusCode == 204) {
            self->log("Tag added to MailChimp member.");
            return;
        }
        self->log("Failed to add tag to MailChimp member. HTTP status code: " + std::to_string(response->statusCode));
        // The reply is logged only if it is well-formed UTF-8, and then through `loggableReply`,
        // which passes the limit `kLoggedReplyBytes`.
        if (data && isValidUTF8(*data)) self->log("Response data: " + loggableReply(*data));
    });
}

// This and the two functions below use the shared service, which the first call creates from the
// build settings unless `setShared` has put one in place.
std::optional<std::string> storedMailingListEmail() { return MailingListService::shared()->storedMailingListEmail(); }

void fetchMailingListMember(const std::string& email, MailingListService::MemberCompletion completion) {
    MailingListService::shared()->fetchMailingListMember(email, std::move(completion));
}

void addOrUpdateMailingListMember(bool exists, const std::optional<std::string>& status, const std::string& email,
                                  std::shared_ptr<UIViewController> presenter) {
    MailingListService::shared()->addOrUpdateMailingListMember(exists, status, email, std::move(presenter));
}
