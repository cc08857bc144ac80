#pragma once
// The dialog set: made once, it holds the login dialog, the message dialog, the connection
// widget, the wait animation and the login memory store, and hands every failed request's
// status to the failed-call handler.

#include <filesystem>
#include <memory>

#include "engine/store/CredentialVault.h"
#include "engine/store/LocalStore.h"
#include "src/Lumora/Dialogs/ILMDialogs.h"
#include "src/Lumora/Dialogs/LMDlgConnWidget.h"
#include "src/Lumora/Dialogs/LMDlgLogin.h"
#include "src/Lumora/Dialogs/LMDlgMessage.h"

namespace nimbrel {

class LumoraDialogsImpl final : public ILMDialogs {
  public:
    struct Services {
        engine::NativeOverlay& overlay;
        ILMSession& session;
        engine::Random& random;
        std::filesystem::path dataDir;  // where the login memory store lives
        std::unique_ptr<engine::CredentialVault> vault;
        std::function<void(const std::string&)> openUrl;
    };
    explicit LumoraDialogsImpl(Services s);
    ~LumoraDialogsImpl() override;

    LMDlgLogin& LoginDialog() override { return *login_; }
    LMDlgMessage& MessageDialog() override { return message_; }
    LMDlgConnWidget& ConnectionWidget() override { return widget_; }
    std::shared_ptr<engine::FrameAnimation> WaitAnim() const override { return wait_; }
    void FailedAPICall(std::function<void(int)> handler) override { failed_ = std::move(handler); }

    engine::LocalStore& store() { return store_; }
    engine::CredentialVault& vault() { return *vault_; }

  private:
    ILMSession& session_;
    engine::LocalStore store_;
    std::unique_ptr<engine::CredentialVault> vault_;
    LMDlgConnWidget widget_;
    LMDlgMessage message_;
    std::unique_ptr<LMDlgLogin> login_;
    std::shared_ptr<engine::FrameAnimation> wait_;
    std::function<void(int)> failed_;
};

}  // namespace nimbrel
