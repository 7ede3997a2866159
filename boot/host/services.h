// The HostServiceTable at 0x6800: the store, the console over COM1 and the allocator, as the
// library calls them.
#pragma once

namespace boot {

void install_service_table();

}  // namespace boot
