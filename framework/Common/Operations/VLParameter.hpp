#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class VLOperation;
class VLStereoOperation;

// A value that can be an input of an operation: a number or an operation. Its text is
// what the program pushes for it; `toMono` and `toStereo` turn it into an operation of one
// or two channels. Control thread (texts are made one at a time).
class VLParameter : public std::enable_shared_from_this<VLParameter> {
public:
    virtual ~VLParameter() = default;

    virtual std::string description() = 0;

    // An operation whose text is the description and a blank.
    virtual std::shared_ptr<VLOperation> toMono();

    // A stereo operation whose text is the description twice, each followed by a blank.
    virtual std::shared_ptr<VLStereoOperation> toStereo();
};

// A number input: an `Int` written as plain digits, a `Float` and a `Double` as their
// shortest round-trip texts (440 as "440", 440.0f as "440.0", a whole double as "440.0").
class VLNumber final : public VLParameter {
public:
    explicit VLNumber(std::int64_t value) : value_(value) {}
    explicit VLNumber(float value) : value_(value) {}
    explicit VLNumber(double value) : value_(value) {}

    std::string description() override;

private:
    std::variant<std::int64_t, float, double> value_;
};

// An argument of a builder or operator: any parameter, a number or an operation, converted
// on the way in (an `int` becomes an `Int`, a `float` a `Float`, a `double` a `Double`).
struct VLArgument {
    VLArgument(int value) : parameter(std::make_shared<VLNumber>(static_cast<std::int64_t>(value))) {}
    VLArgument(std::int64_t value) : parameter(std::make_shared<VLNumber>(value)) {}
    VLArgument(float value) : parameter(std::make_shared<VLNumber>(value)) {}
    VLArgument(double value) : parameter(std::make_shared<VLNumber>(value)) {}
    template <class T>
        requires std::is_base_of_v<VLParameter, T>
    VLArgument(std::shared_ptr<T> value) : parameter(std::move(value)) {}

    std::shared_ptr<VLParameter> parameter;
};

using VLArguments = std::vector<VLArgument>;
