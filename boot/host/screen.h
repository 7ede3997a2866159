// The machine's screen: QEMU's standard VGA in a linear 32-bit mode, cleared to black at boot,
// for the session's drawing (bn::draw). Command line:
//   screen=WxH     the mode (1024x768 by default); screen=none leaves the display alone
//   screenshot=1   at shutdown, hand over to the host side for a screen dump first
// The hand-over goes over COM3: the kernel writes "screenshot" and a line feed, then waits for
// one byte back (the host side has taken the dump), for a bounded number of polls, so a host
// side that never answers costs seconds, never a hung machine.
#pragma once
#include "boot/host/options.h"
#include "codec/draw/draw.h"

namespace boot {

// Sets the mode the options ask for; false with a reason when it cannot be had (the session
// then runs without a screen).
bool screen_start(const Options& options, const char** reason);

// The screen, or null when there is none.
const bn::draw::Surface* host_screen();

// When the options ask for a screenshot, announces the end on COM3 and waits for the host side.
void screen_hand_over(const Options& options);

}  // namespace boot
