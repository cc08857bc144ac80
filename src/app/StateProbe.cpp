/*
 * Builds one JSON object from the application, the shared game data, the login dialog and the
 * screens. The loader, screen, frame, surface and record values are written on each call, while
 * the other keys appear only when their source exists or applies, so a reader must test for them.
 */
#include "src/app/StateProbe.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/app/Application.h"
#include "engine/platform/DataPersistence.h"
#include "src/Data.h"
#include "src/Game.h"
#include "src/GameContext.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/Dialogs/LMDlgLogin.h"
#include "src/NimbrelMobile.h"
#include "src/screens/InGame.h"
#include "src/screens/TitleScreen.h"

namespace nimbrel {

namespace {

nlohmann::json rect(const engine::Rect& r) {
    return nlohmann::json::array({r.x, r.y, r.width, r.height});
}

// Stage rectangles to output pixels: the stage is stretched over the whole output.
nlohmann::json stageRect(engine::Application& app, const engine::Rect& r) {
    // With an output twice the stage in both directions, {10, 20, 30, 40} becomes {20, 40, 60,
    // 80}.
    const engine::PixelSize out = app.platform().renderer().outputSize();
    const double sx = static_cast<double>(out.width) / engine::Stage::kWidth;
    const double sy = static_cast<double>(out.height) / engine::Stage::kHeight;
    return rect({r.x * sx, r.y * sy, r.width * sx, r.height * sy});
}

}  // namespace

std::string stateProbe(engine::Application& app, NimbrelMobile& mobile, const RecordCounts& records) {
    const engine::PixelSize out = app.platform().renderer().outputSize();
    const Data& data = mobile.context().data();
    nlohmann::json j{{"loader", data.loaderPercentage},     {"screen", data.currentScreen},
                     {"gameState", data.gameState},         {"frames", app.frameCount()},
                     {"running", app.displayListRunning()}, {"surface", {out.width, out.height}}};
    // The dialogs lie in output pixels already, so their bounds go through rect(), without the
    // stage scaling used for the title and skip buttons.
    if (LMDialogs::IsAttached()) {
        auto& login = LMDialogs::Impl().LoginDialog();
        const auto clip = login.MC();
        // The clip may be null; the test stops there before its parent is asked for.
        j["login"] = {{"shown", clip && clip->parent() && clip->visibleWithAncestors()},
                      {"enabled", login.enabled()},
                      {"user", rect(login.usernameField().bounds(nullptr))},
                      {"password", rect(login.passwordField().bounds(nullptr))},
                      {"button", rect(login.loginButton().bounds(nullptr))},
                      {"userText", login.usernameField().text()},
                      {"error", login.errorText()}};
    }
    if (const TitleScreen* title = mobile.game().titleScreen(); title && title->parent())
        j["title"] = {{"play", stageRect(app, title->playButton().bounds(nullptr))}};
    if (const InGame* game = mobile.game().inGame();
        game && game->skipButton().visibleWithAncestors() && game->skipButton().parent())
        j["skip"] = stageRect(app, game->skipButton().bounds(nullptr));
    // NaN means that no best score is known. JSON has no NaN, so the key is left out.
    if (!std::isnan(data.lmHighScore)) j["bestScore"] = data.lmHighScore;
    if (const auto error = engine::dataPersistenceError()) j["storageError"] = *error;
    j["records"] = {{"queued", records.queued}, {"refused", records.refused}, {"accepted", records.accepted}};
    return j.dump();
}

}  // namespace nimbrel
