#include "platform/uikit/NSCoder.hpp"

NSCoder NSCoder::refusing() {
    NSCoder coder;
    coder.refuses_ = true;
    return coder;
}

NSCoder& NSCoder::set(std::string key, NSCoderValue value) {
    entries_.push_back({std::move(key), std::move(value)});
    return *this;
}
