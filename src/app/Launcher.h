#pragma once
// Starts the game as the command line asks: in a window on real time, or headless on the manual
// clock with a script. Returns the program's exit status.

#include "src/app/LaunchOptions.h"

namespace nimbrel {

int launch(const LaunchOptions& options);

}  // namespace nimbrel
