/*
 * Formats one number with a printf format chosen at run time. `stringWithFormat` first has
 * `isSafeNumberFormat` parse the format, since the C formatter would trust it to match the single
 * double passed. A refused format is returned as its own text.
 */
#include "platform/uikit/NSStringFormat.hpp"

#include "platform/uikit/UIKitSupport.hpp"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace platform {

bool isSafeNumberFormat(const std::string& format) noexcept {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // Steps past the percent sign; a second one is literal text and does not count as a
        // conversion.
        if (++i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
        // Three digits at most keeps the padding bounded: `%8.2f` passes, `%1000f` does not. A `*`
        // is no digit and fails below, as it would read an int argument.
        for (int digits = 0; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i)
            if (++digits > 3) return false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            for (int digits = 0; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i)
                if (++digits > 3) return false;
        }
        // A `l` length changes nothing for doubles and is common in written formats.
        if (i < format.size() && format[i] == 'l') ++i;
        // `%d` and `%s` end here because they would read the double as another type, and a lone
        // `%` at the end has no conversion letter.
        if (i >= format.size() || !std::strchr("fFeEgGaA", format[i])) return false;
        if (++conversions > 1) return false;
    }
    return true;
}

} // namespace platform

std::string stringWithFormat(const std::string& format, double value) {
    if (!platform::isSafeNumberFormat(format)) {
        static std::set<std::string> logged;
        if (logged.insert(format).second)
            platform::uikitError("format \"" + format + "\" is not text with one number; it prints as written");
        return format;
    }
    // The first call only measures, without the terminator: 2.5 in `%.1f` needs 3, so the buffer
    // holds 4.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed < 0) return format;
    std::vector<char> out(static_cast<std::size_t>(needed) + 1);
    std::snprintf(out.data(), out.size(), format.c_str(), value);
    return std::string(out.data(), static_cast<std::size_t>(needed));
}
