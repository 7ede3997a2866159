// The throws the compiler emits calls to: a failed dynamic_cast to a reference, typeid of a
// null pointer, a new[] whose length is negative or too large. Built with exceptions: these
// frames lie between the throw and its handler, so they carry frame descriptions.
#include <new>
#include <typeinfo>

extern "C" {
[[noreturn]] void __cxa_bad_cast() { throw std::bad_cast(); }
[[noreturn]] void __cxa_bad_typeid() { throw std::bad_typeid(); }
[[noreturn]] void __cxa_throw_bad_array_new_length() { throw std::bad_array_new_length(); }
}
