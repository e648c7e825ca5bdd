#pragma once

// The framework's reverse-domain prefix, chosen once: the log subsystem, the error
// domains and the engine notifications are all named from it.
#define VELORA_REVERSE_DOMAIN "org.velora.framework"

inline constexpr const char* kVeloraReverseDomainPrefix = VELORA_REVERSE_DOMAIN;
