/*
 * Keeps the instance in a local static, which C++ initializes once.
 */
#include "app/Audio/LocalNotificationCenter.hpp"

LocalNotificationCenter& LocalNotificationCenter::shared() {
    static LocalNotificationCenter instance{Key{}};
    return instance;
}
