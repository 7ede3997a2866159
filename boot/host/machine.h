// The boot host as the session sees it: its store, its allocator, and the way out.
#pragma once
#include <stdint.h>

#include "boot/host/allocator.h"
#include "boot/host/byte_view.h"
#include "boot/host/options.h"
#include "boot/host/store.h"

namespace boot {

Store& host_store();
Allocator& host_heap();
const Options& host_options();
// The script's arguments as boot/run hands them over: each one ended by a NUL byte.
const ByteView& host_arguments();

// Ends QEMU with status (0 to 119: the session's own; see power.h). The session's files
// are in the journal already.
[[noreturn]] void host_shutdown(int status);

// A fault of the host itself: the message on COM1, then QEMU ends with kStatusFault.
[[noreturn]] void host_fatal(const char* message, uint64_t value);

// The session, one for each kernel: the Lua console, or the machine check. Returns the
// status to shut down with.
int boot_session();

}  // namespace boot
