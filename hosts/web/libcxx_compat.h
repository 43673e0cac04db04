// What the web build's standard library lacks of the C++20 that the tree
// uses, made of the compiler's own builtins. The libc++ of Debian's
// Emscripten 3.1.6 is that of LLVM 13, which has no std::bit_cast yet.
//
// The web build includes this ahead of every file (-include); where the
// library has a feature, this adds nothing for it.
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

template<class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(From const& from) noexcept
{
    return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
