// std::exception and the standard allocation, cast and typeid errors, with the names, layouts
// and what() texts of GCC's headers (<exception>, <new>, <typeinfo>). Built with RTTI: their
// destructors are the key functions, so their vtables and descriptors are emitted here.
#include <exception>
#include <new>
#include <typeinfo>

#include "crt/cxx/cxxabi.h"

namespace std {

exception::~exception() noexcept {}
const char* exception::what() const noexcept { return "std::exception"; }

bad_exception::~bad_exception() noexcept {}
const char* bad_exception::what() const noexcept { return "std::bad_exception"; }

bad_alloc::~bad_alloc() noexcept {}
const char* bad_alloc::what() const noexcept { return "std::bad_alloc"; }

bad_array_new_length::~bad_array_new_length() noexcept {}
const char* bad_array_new_length::what() const noexcept { return "std::bad_array_new_length"; }

bad_cast::~bad_cast() noexcept {}
const char* bad_cast::what() const noexcept { return "std::bad_cast"; }

bad_typeid::~bad_typeid() noexcept {}
const char* bad_typeid::what() const noexcept { return "std::bad_typeid"; }

void terminate() noexcept { bn_terminate(); }
terminate_handler set_terminate(terminate_handler handler) noexcept { return bn_set_terminate(handler); }
terminate_handler get_terminate() noexcept { return bn_get_terminate(); }
int uncaught_exceptions() noexcept { return bn_uncaught_exceptions(); }
bool uncaught_exception() noexcept { return bn_uncaught_exceptions() > 0; }

}  // namespace std
