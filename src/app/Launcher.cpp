#include "src/app/Launcher.h"

#include <iostream>
#include <memory>

#include "src/app/GameRun.h"

namespace nimbrel {

int launch(const LaunchOptions& o) {
    // Every run says its seed, so that any run can be repeated.
    std::cout << "nimbrel: seed " << o.seed << std::endl;
    auto run = std::make_shared<GameRun>(o);
    if (o.headless) return run->playHeadless();
    if (o.record) return run->playRecorded();
    engine::Application& app = run->app();
    // The loop holds the run until it ends (in the browser, after this function returned), and
    // the run keeps its context current meanwhile.
    run->holdContext();
    app.run([run] {});
    return app.exitStatus();
}

}  // namespace nimbrel
