#pragma once
// The start-up with the login dialog against a research server on loopback, headless, with
// an in-memory credential vault that tests may switch off.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "server/EmbeddedServer.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LMSession.h"
#include "src/NimbrelMobile.h"
#include "support/ShellFixture.h"
#include "support/TestServer.h"

namespace nimbrel::testing {

// Secrets in memory, shared across starts like a real keyring.
class MemoryVault final : public engine::CredentialVault {
  public:
    explicit MemoryVault(std::map<std::string, std::string>& secrets, bool available = true)
        : secrets_(secrets), available_(available) {}
    bool available() const override { return available_; }
    std::optional<std::string> load(const std::string& key) override {
        if (!available_) return std::nullopt;
        const auto it = secrets_.find(key);
        return it == secrets_.end() ? std::nullopt : std::optional(it->second);
    }
    bool store(const std::string& key, const std::string& secret) override {
        if (!available_) return false;
        secrets_[key] = secret;
        return true;
    }
    bool erase(const std::string& key) override {
        secrets_.erase(key);
        return true;
    }

  private:
    std::map<std::string, std::string>& secrets_;
    bool available_;
};

class LoginFlowFixture : public ShellFixture {
  protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-login-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<server::EmbeddedServer> server;
    std::unique_ptr<NimbrelMobile> mobile;
    std::map<std::string, std::string> keyring;
    bool vaultAvailable = true;
    std::vector<std::string> opened;  // addresses the link button opened

    void SetUp() override {
        ShellFixture::SetUp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto started = testing::startTestServer(dir);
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
    void start(std::string serverUrl = {}) {
        LMDialogs::Attach(*overlay, dir, std::make_unique<MemoryVault>(keyring, vaultAvailable),
                          [this](const std::string& url) { opened.push_back(url); });
        DeploymentSettings d;
        d.serverUrl = serverUrl.empty() ? server->baseUrl() : serverUrl;
        mobile = std::make_unique<NimbrelMobile>(
            NimbrelMobile::Services{*context, *overlay, audio.get(), *sounds, dir, d});
    }
    // A later start of the program on the same data folder and keyring.
    void restart() {
        mobile.reset();
        data().reset();
        start();
    }
    LumoraDialogsImpl& dialogs() { return LMDialogs::Impl(); }
    LMDlgLogin& login() { return dialogs().LoginDialog(); }
    bool onOverlay(const engine::DisplayObject& o) const { return o.parent() == &overlay->root(); }
    // Steps frames until `done` holds (at most 10 s of game time).
    template <class F>
    bool stepUntil(F done) {
        for (int i = 0; i < 600 && !done(); ++i)
            app->stepFrame();
        return done();
    }
    void key(engine::Key k) {
        platform->push(engine::PlatformEvent::keyDown(k));
        app->stepFrame();
    }
    void type(const std::string& text) {
        platform->push(engine::PlatformEvent::textInput(text));
        app->stepFrame();
    }
    std::string storeFile() const {
        std::ifstream in(dir / "LMDialogsAPI_2F93633BE6C5.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Logs in through the dialog at start-up and waits for the title screen.
    void loggedInAs(const std::string& name, const std::string& password = "secret-pw") {
        start();
        login().SetTexts(name, password);
        runUntil(7000);
        ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
        runUntil(9500);  // the title screen is up
    }
    // The focus as it stands once the frame has settled it.
    engine::Focusable* settledFocus() {
        app->stepFrame();
        return overlay->focus().focus();
    }
};

}  // namespace nimbrel::testing
