/*
 * Splits a URL into decoded parts and prints untrusted text on one line. Parsing checks the whole
 * text first, then cuts the scheme off the front, the fragment and the query off the back, and the
 * authority out of what remains, which leaves the path. Each part is decoded only after it has
 * been cut out, so an escaped delimiter stays data. Any failed step gives up the whole result.
 */
#include "platform/foundation/URLComponents.hpp"

#include <charconv>

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that passed `isHex`. Setting bit 0x20 folds upper case to lower: 'B' (0x42)
// becomes 'b' (0x62), which gives 11.
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Characters a URL may carry as they are: unreserved, reserved and "%".
bool isURLCharacter(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
    case '-': case '.': case '_': case '~':                                   // unreserved
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':     // general delimiters
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*':    // sub-delimiters
    case '+': case ',': case ';': case '=':
    case '%':
        return true;
    default:
        return false;
    }
}

// The decoded text of a part whose escapes were checked; none when one decodes to NUL.
std::optional<std::string> percentDecoded(std::string_view part) {
    std::string text;
    text.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            text += part[i];
            continue;
        }
        // Reads two characters ahead without a bounds check, so `escapesAreWhole` must have
        // passed. Cutting at delimiters cannot split an escape, as no delimiter is a hexadecimal
        // digit. "%41" gives 4 * 16 + 1 = 65, 'A'.
        const char decoded = static_cast<char>(hexValue(part[i + 1]) * 16 + hexValue(part[i + 2]));
        if (decoded == '\0') return std::nullopt;
        text += decoded;
        i += 2;
    }
    return text;
}

// Every "%" starts a two-digit hexadecimal escape.
bool escapesAreWhole(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return false;
    return true;
}

bool isSchemeText(std::string_view scheme) {
    if (scheme.empty() || !isAlpha(scheme.front())) return false;
    for (char c : scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

} // namespace

std::optional<URLComponents> URLComponents::fromString(std::string_view text) {
    if (text.empty() || text.size() > kMaximumLength) return std::nullopt;
    for (char c : text)
        if (!isURLCharacter(c)) return std::nullopt;
    if (!escapesAreWhole(text)) return std::nullopt;

    URLComponents url;
    // The first colon must end a valid scheme, so "a/b:c" is refused: "a/b" holds a slash.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isSchemeText(text.substr(0, colon))) return std::nullopt;
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment goes first, because a "?" after the "#" belongs to the fragment and must not
    // start a query.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (fragment.find('#') != std::string_view::npos) return std::nullopt;
        url.fragment = percentDecoded(fragment);
        if (!url.fragment) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    std::optional<std::string_view> query;
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    // The query is already gone, so the authority ends at the next slash or at the end of the
    // text. The slash stays with the path.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // Everything before the last "@" becomes the user, a colon included: "a:b@h" gives user
        // "a:b" and host "h".
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            url.user = percentDecoded(authority.substr(0, at));
            if (!url.user) return std::nullopt;
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        // Colons inside brackets are not port separators: "[::1]:80" splits into host "[::1]",
        // brackets kept, and ":80".
        if (authority.starts_with('[')) {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            authority = authority.substr(close + 1);
            if (!authority.empty() && authority.front() != ':') return std::nullopt;
        } else {
            const std::size_t portColon = authority.find(':');
            host = authority.substr(0, portColon);
            authority = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon);
        }
        if (host.find_first_of("[]@") != std::string_view::npos && !host.starts_with('[')) return std::nullopt;
        if (authority.starts_with(':')) {
            const std::string_view digits = authority.substr(1);
            // A colon with no digits after it is accepted and leaves the port unset.
            if (!digits.empty()) {
                int port = 0;
                const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
                // An overflowing number sets `error`, and trailing text such as the "a" in "80a"
                // leaves `end` short of the last digit.
                if (error != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535)
                    return std::nullopt;
                url.port = port;
            }
        }
        if (!host.empty()) {
            url.host = percentDecoded(host);
            if (!url.host) return std::nullopt;
        }
    }
    // Tested before decoding, so an escaped bracket ("%5B") is still allowed in the path.
    if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    auto path = percentDecoded(rest);
    if (!path) return std::nullopt;
    url.path = std::move(*path);

    if (query) {
        if (query->find_first_of("[]") != std::string_view::npos) return std::nullopt;
        std::vector<URLQueryItem> items;
        // "a=1&b" gives "a" with value "1" and "b" without a value. A trailing "&" adds no item, a
        // doubled one adds an item with an empty name, and a bare "?" leaves an empty list rather
        // than none.
        while (!query->empty()) {
            const std::size_t amp = query->find('&');
            const std::string_view item = query->substr(0, amp);
            // Only the first "=" separates, so "a=b=c" has the value "b=c".
            const std::size_t equals = item.find('=');
            auto name = percentDecoded(item.substr(0, equals));
            if (!name) return std::nullopt;
            URLQueryItem decoded{std::move(*name), std::nullopt};
            if (equals != std::string_view::npos) {
                decoded.value = percentDecoded(item.substr(equals + 1));
                if (!decoded.value) return std::nullopt;
            }
            items.push_back(std::move(decoded));
            if (amp == std::string_view::npos) break;
            query = query->substr(amp + 1);
        }
        url.queryItems = std::move(items);
    }
    return url;
}

// Compares decoded names exactly. The pointer refers into `queryItems` and is valid only while
// that list lives unchanged.
const URLQueryItem* URLComponents::firstQueryItem(std::string_view name) const {
    if (!queryItems) return nullptr;
    for (const auto& item : *queryItems)
        if (item.name == name) return &item;
    return nullptr;
}

std::string printableURLText(std::string_view text, std::size_t maximumLength) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string printed;
    // The limit counts input bytes; escaping can make the result up to four times as long.
    const std::string_view shown = text.substr(0, maximumLength);
    printed.reserve(shown.size());
    for (char c : shown) {
        // Where `char` is signed, bytes from 0x80 up would be negative and index outside `kHex`.
        // As unsigned, 0xE9 prints as "\xE9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            printed += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            printed += "\\x";
            printed += kHex[byte >> 4];
            printed += kHex[byte & 0x0F];
        } else {
            printed += c;
        }
    }
    if (text.size() > maximumLength) printed += "...";
    return printed;
}
