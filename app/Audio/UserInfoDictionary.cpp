/*
 * Copies the entries one by one; the notification keeps its own.
 */
#include "app/Audio/UserInfoDictionary.hpp"

std::optional<std::map<std::string, std::any>> userInfoDictionary(const NotificationUserInfo& userInfo) {
    return std::map<std::string, std::any>(userInfo.begin(), userInfo.end());
}
