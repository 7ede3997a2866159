// The handle of the program's one module, which __cxa_atexit registrations carry. In a file of
// its own: a program whose start-up files define one (an ordinary executable's crtbegin) does
// not pull this.
extern "C" {
void* __dso_handle = nullptr;
}
