// The host's part of the console's texts, after the library's own banner and help.
#pragma once

namespace boot {

void show_help();
void show_host_banner();

}  // namespace boot
