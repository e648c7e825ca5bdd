#pragma once

#include <cstddef>

// Emptiness tests and zero-filled collections.
//
// Swift-style forms and their C++ names:
//   c.isEmpty / c.isNotEmpty   isEmpty(c) / isNotEmpty(c) for strings, arrays,
//                              dictionaries, sets (anything with `empty()`) and
//                              session category options (anything with `isEmpty()`)
//   Array<Float>(zeros: n)     zeros<std::vector<float>>(n)
// Any thread.

template <class C>
constexpr bool isEmpty(const C& collection) {
    if constexpr (requires { collection.isEmpty(); }) {
        return collection.isEmpty();
    } else {
        return collection.empty();
    }
}

template <class C>
constexpr bool isNotEmpty(const C& collection) {
    return !isEmpty(collection);
}

// A collection of `count` elements, each the element type's 0. Allocates.
template <class C>
C zeros(std::size_t count) {
    C collection;
    for (std::size_t i = 0; i < count; ++i) collection.push_back(typename C::value_type(0));
    return collection;
}
