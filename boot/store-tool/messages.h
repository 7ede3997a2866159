// How the store tool speaks: one line a message on standard error, "boot: " first (it speaks
// for boot/run), names quoted so that any byte of a name shows.
#pragma once
#include <string>

namespace boot {

// 'name', control bytes and the backslash written as C escapes (\n, \t, \\, \x1b).
std::string quoted(const std::string& name);
void say(const std::string& line);

}  // namespace boot
