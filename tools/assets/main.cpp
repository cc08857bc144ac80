// nimbrel-assets: draws the artwork, synthesises the sounds and copies the content
// files of the game into the build tree.
//
//   nimbrel-assets --out DIR --content DIR [--jobs N] [--stamp FILE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Generator.h"

// Exits with 0 on success, 1 when generation throws and 2 for a bad command line.
int main(int argc, char** argv) {
    nimbrel::assets::GeneratorOptions opt;
    // The default stays between 2 and 6: 16 hardware threads give 6, and a result of 0, meaning
    // the count is unknown, gives 2.
    opt.jobs = static_cast<int>(std::max(2u, std::min(6u, std::thread::hardware_concurrency())));
    std::string stamp;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that comes last without its value fails every branch below and ends in the
        // usage message. Otherwise the next argument is taken as the value, even if it starts with
        // dashes.
        const bool hasValue = i + 1 < argc;
        if (a == "--out" && hasValue) {
            opt.outDir = argv[++i];
        } else if (a == "--content" && hasValue) {
            opt.contentDir = argv[++i];
        } else if (a == "--jobs" && hasValue) {
            // An explicit count replaces the default and is not held to the 2 to 6 range.
            opt.jobs = std::atoi(argv[++i]);
        } else if (a == "--stamp" && hasValue) {
            stamp = argv[++i];
        } else {
            std::fprintf(stderr, "usage: nimbrel-assets --out DIR --content DIR [--jobs N] [--stamp FILE]\n");
            return 2;
        }
    }
    if (opt.outDir.empty() || opt.contentDir.empty()) {
        std::fprintf(stderr, "nimbrel-assets: --out and --content are required\n");
        return 2;
    }
    try {
        const auto t0 = std::chrono::steady_clock::now();
        const auto report = nimbrel::assets::generateAll(opt);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("nimbrel-assets: %d files, %.1f MiB in %.1f s\n", report.files, report.bytes / 1048576.0,
                    secs);
        // The stamp is written only after generateAll has returned, so a run that throws leaves an
        // earlier stamp untouched.
        if (!stamp.empty()) std::ofstream(stamp) << report.files << " files\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nimbrel-assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
