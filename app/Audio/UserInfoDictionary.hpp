#pragma once

#include "platform/foundation/NotificationCenter.hpp"

#include <any>
#include <map>
#include <optional>
#include <string>

// A notification's user info as a dictionary with text keys and the same values. The user
// info of this system's notifications always has text keys, so the conversion always gives
// the entries (an empty user info gives an empty dictionary). Any thread.
std::optional<std::map<std::string, std::any>> userInfoDictionary(const NotificationUserInfo& userInfo);
