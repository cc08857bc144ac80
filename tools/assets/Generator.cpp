/*
 * Runs the asset generation as a list of independent tasks shared out among worker threads.
 * generateAll creates the folders, loads the bodies, queues the atlas, picture, sound and copy
 * tasks, then starts the workers and waits for them. Tasks share an atomic byte total and, under a
 * mutex, the finished atlases. Only after the threads have joined is the scene preview drawn,
 * because it needs those atlases and the posters on disk.
 */
#include "Generator.h"

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Art.h"
#include "Bodies.h"
#include "Preview.h"
#include "Sound.h"

namespace nimbrel::assets {

namespace {

// The size is read from the destination after the copy, so it counts what landed on disk. An
// existing target is overwritten, which lets a run repeat into the same folder.
std::uintmax_t copyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!std::filesystem::exists(from)) throw std::runtime_error("missing input file " + from.string());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return std::filesystem::file_size(to);
}

// Counts what lies in the folder now, so files left from an earlier run are included.
int countFiles(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        n += e.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace

const FontChoice* fontChoices(int& count) {
    // Comfortaa's rounded letters carry the friendly look; Bebas Neue's tall
    // capitals make big readable numbers; DejaVu Sans is the plain fallback face.
    static const FontChoice fonts[] = {
        {"MyFontName", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"},
        {"ScoreFamily", "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf"},
        {"MyFontVerdana", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    };
    // Must match the number of rows in the table above, since callers loop up to it.
    count = 3;
    return fonts;
}

GeneratorReport generateAll(const GeneratorOptions& opt) {
    namespace fs = std::filesystem;
    const fs::path out = opt.outDir;
    for (const char* sub : {"atlases", "BillBoards", "hit", "particles", "sounds", "fonts", "ui"}) {
        fs::create_directories(out / sub);
    }
    const BodyLibrary bodies = BodyLibrary::load(opt.contentDir / "Bodies.xml");

    std::atomic<std::uintmax_t> bytes{0};
    std::vector<std::function<void()>> tasks;
    // Built atlases are kept for the scene preview drawn at the end.
    std::mutex keptMutex;
    std::vector<std::unique_ptr<Atlas>> kept;
    auto atlasTask = [&](std::function<Atlas()> build) {
        // build is copied because the parameter is gone once atlasTask returns. The rest is
        // captured by reference and must outlive the worker threads, which join inside this
        // function.
        tasks.emplace_back([&, build] {
            auto atlas = std::make_unique<Atlas>(build());
            bytes += atlas->write(out / "atlases");
            // Building and writing happen before the lock, so workers wait for each other only
            // during the push.
            const std::lock_guard lock(keptMutex);
            kept.push_back(std::move(atlas));
        });
    };
    atlasTask([] { return buildLayer2Atlas(); });
    atlasTask([] { return buildLayer3Sheet(0); });
    atlasTask([] { return buildLayer3Sheet(1); });
    atlasTask([] { return buildPatchSheet(); });
    atlasTask([&bodies] { return buildObstacleAtlas(bodies); });
    atlasTask([&bodies] { return buildRavenAtlas(bodies); });
    atlasTask([] { return buildScreenAtlas(); });
    atlasTask([&bodies] { return buildLayer4Atlas(bodies); });
    tasks.emplace_back([&] { bytes += writePosters(out / "BillBoards"); });
    tasks.emplace_back([&] { bytes += writeHitPictures(out / "hit"); });
    tasks.emplace_back([&] { bytes += writeParticles(out / "particles"); });
    // The jingle goes into ui/loading, which neither the folder list above nor writeWav creates,
    // so it stays behind writeUiExtras in one task.
    tasks.emplace_back([&] {
        bytes += writeUiExtras(out / "ui");
        bytes += writeWav(renderLoadingJingle(), out / "ui" / "loading" / "jingle.wav");
    });
    for (const auto& name : soundNames()) {
        tasks.emplace_back(
            [&bytes, &out, name] { bytes += writeWav(renderSound(name), out / "sounds" / (name + ".wav")); });
    }
    tasks.emplace_back([&] {
        int n = 0;
        const FontChoice* fonts = fontChoices(n);
        for (int i = 0; i < n; ++i)
            bytes += copyFile(fonts[i].source, out / "fonts" / (std::string(fonts[i].family) + ".ttf"));
        for (const char* f : {"Data.xml", "Info.xml", "Bodies.xml"})
            bytes += copyFile(opt.contentDir / f, out / f);
    });

    // Workers take tasks in order; the biggest atlases come first so they start early.
    std::atomic<std::size_t> next{0};
    std::mutex failMutex;
    std::exception_ptr failure;
    // Each next++ claims one index, so no task runs twice. A failed task does not stop the others;
    // the first exception caught is kept.
    auto worker = [&] {
        for (std::size_t i = next++; i < tasks.size(); i = next++) {
            try {
                tasks[i]();
            } catch (...) {
                const std::lock_guard lock(failMutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    {
        // The closing brace joins the threads, so failure and kept can be read below without
        // locks. A job count of zero or less still gives one worker.
        std::vector<std::jthread> threads;
        for (int i = 0; i < std::max(1, opt.jobs); ++i)
            threads.emplace_back(worker);
    }
    if (failure) std::rethrow_exception(failure);
    // Atlases finish in varying order, so the preview finds them by descriptor, not by position.
    // The pointers stay owned by kept.
    std::map<std::string, const Atlas*> byDescriptor;
    for (const auto& a : kept)
        byDescriptor[a->descriptor()] = a.get();
    bytes += writeScenePreview(byDescriptor, bodies, out / "BillBoards",
                               out / "atlases" / "contact" / "Scene.png");
    return {bytes.load(), countFiles(out)};
}

}  // namespace nimbrel::assets
