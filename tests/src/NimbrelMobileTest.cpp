#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gfx/SdlRenderer.h"
#include "server/EmbeddedServer.h"
#include "src/GameConstants.h"
#include "src/Lumora/LMSession.h"
#include "src/NimbrelMobile.h"
#include "src/screens/InGame.h"
#include "src/screens/TitleScreen.h"
#include "support/ShellFixture.h"

namespace nimbrel {
namespace {

using GC = GameConstants;

// The whole start-up against a research server on loopback, headless.
class StartUpFixture : public testing::ShellFixture {
  protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "nimbrel-startup-test";
    std::unique_ptr<server::EmbeddedServer> server;
    std::unique_ptr<NimbrelMobile> mobile;

    void SetUp() override {
        ShellFixture::SetUp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        server::EmbeddedServer::Options so;
        so.dbPath = (dir / "research.sqlite").string();
        so.gameId = DeploymentSettings::DEFAULT_GAME_ID;
        so.gameKey = DeploymentSettings::DEFAULT_GAME_KEY;
        so.settings.log = [](std::string_view) {};
        auto started = server::EmbeddedServer::start(so);
        ASSERT_TRUE(started) << started.error();
        server = std::move(started.value());
        LMSession::Attach(*app, 10000);
    }
    void TearDown() override {
        mobile.reset();
        LMSession::CloseIdleConnections();
        server.reset();
        ShellFixture::TearDown();
        std::filesystem::remove_all(dir);
    }
    void start() {
        DeploymentSettings d;
        d.serverUrl = server->baseUrl();
        mobile = std::make_unique<NimbrelMobile>(
            NimbrelMobile::Services{*app, *overlay, audio.get(), *sounds, dir, d});
    }
};

TEST_F(StartUpFixture, LoadsHaltedLogsInAtTheFirst100AndShowsTheTitle) {
    start();
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_TRUE(std::filesystem::exists(dir / "ravenHighScore.json"));  // first run written
    runUntil(6980);  // the last atlas, and with it the first 100 %, comes at 7000 ms
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_FALSE(mobile->loginStarted());
    runUntil(9000);
    EXPECT_TRUE(mobile->loginStarted());
    EXPECT_TRUE(app->displayListRunning());
    ASSERT_NE(mobile->game().titleScreen(), nullptr);
    EXPECT_TRUE(mobile->game().titleScreen()->visible());
    EXPECT_EQ(Data::currentScreen, GC::TITLE_SCREEN);

    engine::OffscreenRenderer r(1024, 768);
    app->stage().draw(r);
    const auto px = r.snapshot().pixel(300, 300);
    EXPECT_GT(px.r + px.g + px.b, 60) << "the title screen is not drawn";
}

}  // namespace
}  // namespace nimbrel
