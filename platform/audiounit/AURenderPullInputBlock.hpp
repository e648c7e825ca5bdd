#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"
#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <cstdint>
#include <type_traits>
#include <utility>

// A non-owning reference to a callable of signature R(Args...): what the render
// thread passes around instead of a closure (it never allocates). The referenced
// callable must outlive every call.
template <class Signature>
class AURenderFunctionRef;

template <class R, class... Args>
class AURenderFunctionRef<R(Args...)> {
public:
    AURenderFunctionRef() = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, AURenderFunctionRef>>>
    AURenderFunctionRef(F& callable) noexcept // NOLINT: implicit by design
        : object_(const_cast<void*>(static_cast<const void*>(&callable))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<F*>(object))(std::forward<Args>(args)...);
          }) {}

    explicit operator bool() const noexcept { return call_ != nullptr; }

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_ = nullptr;
    R (*call_)(void*, Args...) = nullptr;
};

// Renders the input of bus `inputBusNumber` into `inputData`: the unit's way to pull
// what is connected to an input bus. Render thread.
using AURenderPullInputBlock =
    AURenderFunctionRef<OSStatus(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                 std::uint32_t frameCount, std::int64_t inputBusNumber,
                                 AudioBufferList* inputData)>;
