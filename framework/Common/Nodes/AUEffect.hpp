#pragma once

#include "framework/Common/Internals/AUComponent.hpp"

// A node class that wraps a built-in effect of the platform: `Self::ComponentDescription()`
// is the effect's platform description (type 'aufx', its subtype, manufacturer 'appl',
// flags 0, mask 0).
template <class Self>
struct AUEffect : AUComponent<Self> {};
