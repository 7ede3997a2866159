// std::type_info and the ABI's descriptor classes (__cxxabiv1), whose vtables the compiler's
// descriptors point into (crt/cxx/type_kinds.cpp tells the kinds apart by them). Built with
// RTTI: defining __fundamental_type_info's destructor here makes the compiler emit the
// descriptors of every fundamental type, and of its pointer and pointer-to-const forms
// (_ZTIi, _ZTIPi, _ZTIPKi, ...), in this object. The layouts follow the ABI; the virtual
// functions past type_info's are the run-time's business and are not declared.
#include <stddef.h>

#include <typeinfo>

#include "crt/cxx/cxxabi.h"

namespace __cxxabiv1 {

class __fundamental_type_info : public std::type_info {
 public:
  explicit __fundamental_type_info(const char* n) : std::type_info(n) {}
  ~__fundamental_type_info() override;
};

class __array_type_info : public std::type_info {
 public:
  explicit __array_type_info(const char* n) : std::type_info(n) {}
  ~__array_type_info() override;
};

class __function_type_info : public std::type_info {
 public:
  explicit __function_type_info(const char* n) : std::type_info(n) {}
  ~__function_type_info() override;

 protected:
  bool __is_function_p() const override;
};

class __enum_type_info : public std::type_info {
 public:
  explicit __enum_type_info(const char* n) : std::type_info(n) {}
  ~__enum_type_info() override;
};

class __pbase_type_info : public std::type_info {
 public:
  unsigned int __flags;
  const std::type_info* __pointee;
  explicit __pbase_type_info(const char* n, int flags, const std::type_info* pointee)
      : std::type_info(n), __flags(static_cast<unsigned>(flags)), __pointee(pointee) {}
  ~__pbase_type_info() override;
};

class __pointer_type_info : public __pbase_type_info {
 public:
  explicit __pointer_type_info(const char* n, int flags, const std::type_info* pointee)
      : __pbase_type_info(n, flags, pointee) {}
  ~__pointer_type_info() override;

 protected:
  bool __is_pointer_p() const override;
};

class __class_type_info;

class __pointer_to_member_type_info : public __pbase_type_info {
 public:
  __class_type_info* __context;
  explicit __pointer_to_member_type_info(const char* n, int flags, const std::type_info* pointee,
                                         __class_type_info* context)
      : __pbase_type_info(n, flags, pointee), __context(context) {}
  ~__pointer_to_member_type_info() override;
};

class __class_type_info : public std::type_info {
 public:
  explicit __class_type_info(const char* n) : std::type_info(n) {}
  ~__class_type_info() override;
};

class __si_class_type_info : public __class_type_info {
 public:
  const __class_type_info* __base_type;
  explicit __si_class_type_info(const char* n, const __class_type_info* base) : __class_type_info(n), __base_type(base) {}
  ~__si_class_type_info() override;
};

struct __base_class_type_info {
  const __class_type_info* __base_type;
  long __offset_flags;
};

class __vmi_class_type_info : public __class_type_info {
 public:
  unsigned int __flags;
  unsigned int __base_count;
  __base_class_type_info __base_info[1];
  explicit __vmi_class_type_info(const char* n, int flags) : __class_type_info(n), __flags(static_cast<unsigned>(flags)), __base_count(0) {}
  ~__vmi_class_type_info() override;
};

__fundamental_type_info::~__fundamental_type_info() {}
__array_type_info::~__array_type_info() {}
__function_type_info::~__function_type_info() {}
__enum_type_info::~__enum_type_info() {}
__pbase_type_info::~__pbase_type_info() {}
__pointer_type_info::~__pointer_type_info() {}
__pointer_to_member_type_info::~__pointer_to_member_type_info() {}
__class_type_info::~__class_type_info() {}
__si_class_type_info::~__si_class_type_info() {}
__vmi_class_type_info::~__vmi_class_type_info() {}

bool __function_type_info::__is_function_p() const { return true; }
bool __pointer_type_info::__is_pointer_p() const { return true; }

}  // namespace __cxxabiv1

namespace std {

type_info::~type_info() {}
bool type_info::__is_pointer_p() const { return false; }
bool type_info::__is_function_p() const { return false; }

// thrown_object holds what a personality hands a handler: for a thrown pointer the pointer
// itself, else the object's address.
bool type_info::__do_catch(const type_info* thrown, void** thrown_object, unsigned) const {
  void* object = thrown->__is_pointer_p() ? static_cast<void*>(thrown_object) : *thrown_object;
  void* adjusted;
  if (bn_catch_matches(this, thrown, object, &adjusted) == 0) return false;
  *thrown_object = adjusted;
  return true;
}

bool type_info::__do_upcast(const __cxxabiv1::__class_type_info* target, void** object) const {
  void* adjusted;
  if (bn_catch_matches(target, this, *object, &adjusted) == 0) return false;
  *object = adjusted;
  return true;
}

}  // namespace std

// The out-of-line forms of type_info's comparisons, for code that does not inline them.
extern "C" bool bn_type_info_equal_member(const void* self, const void* other) __asm__("_ZNKSt9type_infoeqERKS_");
extern "C" bool bn_type_info_before_member(const void* self, const void* other) __asm__("_ZNKSt9type_info6beforeERKS_");
bool bn_type_info_equal_member(const void* self, const void* other) { return bn_type_info_equal(self, other) != 0; }
bool bn_type_info_before_member(const void* self, const void* other) { return bn_type_info_before(self, other) != 0; }
