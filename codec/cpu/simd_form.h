// Register helpers for one form (no include guard): included inside a form's namespace with V
// (the register type) and BN_FORM_TARGET (its target attribute) defined. A form compiled for
// AVX2 must hand its 256-bit registers only to functions compiled for AVX2 too (clang refuses a
// call that would pass them between functions of different targets), so each form has its own.
BN_FORM_TARGET BN_INLINE V load_v(const void* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
BN_FORM_TARGET BN_INLINE void store_v(void* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
BN_FORM_TARGET BN_INLINE V fill_v(uint8_t x) {
  V v;
  for (size_t i = 0; i < sizeof v; i++) v[i] = x;
  return v;
}
