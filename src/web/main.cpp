// nimbrel in a web page. The page has no command line: the deployment settings come from a
// settings.json beside the page (copied into the file system before main runs), and without a
// server named there the page's own origin is the research server.

#include <iostream>
#include <random>

#include "src/app/Launcher.h"

int main() {
    try {
        nimbrel::LaunchOptions o;
        o.seed = std::random_device{}();  // a fresh game each time, as a windowed run has
        return nimbrel::launch(o);
    } catch (const std::exception& e) {
        std::cerr << "nimbrel: the game cannot start: " << e.what() << '\n';
        return 1;
    }
}
