#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class URLSession;
class UIViewController;
class UserDefaults;
struct BuildSettings;
struct HTTPURLResponse;
struct Error;

// Where the mailing list lives: the service's base address, the list and the service key.
// The key comes only from the build settings (an owner-only file or the environment); it
// goes into the "Authorization" header and nowhere else. A plain value.
struct MailingListSettings {
    std::string serviceAddress;
    std::string listID;
    std::optional<std::string> apiKey;

    static MailingListSettings from(const BuildSettings& settings);

    // The service address, "/3.0/lists/" and the list.
    std::string listBaseURL() const;
    // "apikey " and the key; none without a key.
    std::optional<std::string> authorization() const;
};

// The mailing-list client: looks a member up, re-subscribes an existing one or adds a new
// one, tags it with the product word and remembers the address under "userEmail" in the
// application group's defaults. Every outcome is one log line; the only user interface is
// the congratulation alert on the presenter, queued on the main queue. Requests run on the
// session and their completions on its delegate queue; without a service key nothing is
// sent. Any thread except the render thread.
class MailingListService : public std::enable_shared_from_this<MailingListService> {
public:
    using MemberCompletion = std::function<void(bool exists, std::optional<std::string> status)>;
    using LogLine = std::function<void(const std::string&)>;

    static constexpr const char* kEmailKey = "userEmail";
    static constexpr const char* kTag = "Pixtorn";
    static constexpr double kTimeoutSeconds = 60.0;
    // Replies nest no deeper than this; a deeper one counts as no member.
    static constexpr int kMaximumReplyDepth = 32;
    // Logged reply text is cut after this many bytes.
    static constexpr std::size_t kLoggedReplyBytes = 1024;

    // The process's client: the build settings, the shared session, the group's defaults,
    // lines on standard output.
    static std::shared_ptr<MailingListService> shared();
    // Replaces the process's client (none: back to the one above).
    static void setShared(std::shared_ptr<MailingListService> service);

    // `defaults` may be null: nothing is stored and nothing is read.
    MailingListService(MailingListSettings settings, std::shared_ptr<URLSession> session,
                       std::shared_ptr<UserDefaults> defaults, LogLine log = {});

    // The user-defaults suite of the application group, kept in its shared container; null
    // when the container cannot be made.
    static std::shared_ptr<UserDefaults> groupDefaults();

    // The address without the horizontal blanks (spaces, tabs, other space separators) at
    // its ends; line breaks stay.
    static std::string trimmedEmail(std::string_view email);
    // The member's name at the service: the MD5 of the trimmed address in lower case.
    static std::string memberHash(std::string_view email);

    const MailingListSettings& settings() const noexcept { return settings_; }

    // The remembered address, or none when absent or not text.
    std::optional<std::string> storedMailingListEmail() const;
    // Remembers the address and writes the defaults through.
    void storeMailingListEmail(const std::string& email) const;

    // Looks the member up; the completion runs on the session's queue with whether it exists
    // and its status. Without a key it runs there with (false, none) and nothing is sent.
    void fetchMailingListMember(const std::string& email, MemberCompletion completion);
    // Sets an existing member to subscribed, or adds a new one.
    void addOrUpdateMailingListMember(bool exists, const std::optional<std::string>& status, const std::string& email,
                                      std::shared_ptr<UIViewController> presenter);
    // The whole sign-up: lookup, then add or update, tag and remember.
    void signUp(const std::string& email, std::shared_ptr<UIViewController> presenter);

    void updateMailingListMemberStatus(const std::string& email, const std::string& status,
                                       std::shared_ptr<UIViewController> presenter);
    void addMailingListTag(const std::string& email, const std::string& tag);

    // The congratulation alert on the presenter, when it still exists; queued on the main queue.
    static void showSignUpCongratulations(std::weak_ptr<UIViewController> presenter);

    // Sends a request with the authorization header and, when given, a JSON body; false (one
    // log line) when there is no key. The completion runs on the session's queue.
    bool send(const std::string& method, const std::string& url, const std::optional<std::string>& body,
              std::function<void(std::optional<std::string>, std::optional<HTTPURLResponse>, std::optional<Error>)>
                  completion);

    void log(const std::string& line) const;

    // The member's address at the service.
    std::string memberURL(std::string_view email) const;

    // Reply text fit for one log line: escaped and cut at `kLoggedReplyBytes`.
    static std::string loggableReply(std::string_view text);

    // The reply's "status" when it is a JSON object of bounded depth whose "status" is text.
    static std::optional<std::string> memberStatus(const std::optional<std::string>& data);

private:
    struct Outcomes {
        std::string success;
        std::string failure;
    };
    // Adds a member or sets its status; on 200 it is tagged, remembered and, when asked,
    // congratulated.
    void subscribe(const std::string& method, const std::string& url, const std::string& body,
                   const std::string& address, Outcomes lines, std::shared_ptr<UIViewController> presenter,
                   bool congratulate);
    // Logs a transport error; true when there was one.
    bool loggedTransportError(const std::optional<Error>& error) const;

    MailingListSettings settings_;
    std::shared_ptr<URLSession> session_;
    std::shared_ptr<UserDefaults> defaults_;
    LogLine log_;
};

// The process's client's remembered address (the about screen reads it).
std::optional<std::string> storedMailingListEmail();
// The process's client's lookup, decision and sign-up.
void fetchMailingListMember(const std::string& email, MailingListService::MemberCompletion completion);
void addOrUpdateMailingListMember(bool exists, const std::optional<std::string>& status, const std::string& email,
                                  std::shared_ptr<UIViewController> presenter);
