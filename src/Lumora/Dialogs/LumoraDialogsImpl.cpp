#include "src/Lumora/Dialogs/LumoraDialogsImpl.h"

#include <iostream>

#include "src/Assets.h"
#include "src/Lumora/ILMSession.h"

namespace nimbrel {

LumoraDialogsImpl::LumoraDialogsImpl(Services s)
    : session_(s.session),
      store_(s.dataDir, std::string(LMDlgLogin::STORE_NAME)),
      vault_(s.vault ? std::move(s.vault) : engine::CredentialVault::none()),
      widget_(s.overlay,
              [this] {
                  // "Not You": the remembered login is forgotten.
                  store_.set("username", std::string());
                  store_.remove("password");
                  store_.flush();
                  if (vault_->available()) vault_->erase("password");
              }),
      message_(s.overlay) {
    if (!vault_->available())
        std::cerr << "nimbrel: no protected credential storage (Secret Service) is reachable; the user "
                     "name is remembered, the password is not\n";
    wait_ = std::make_shared<engine::FrameAnimation>(
        s.overlay, engine::FrameAnimation::loadFrames(Assets::directory() / "ui", "McWaitAnim_"));
    wait_->play();
    login_ = std::make_unique<LMDlgLogin>(LMDlgLogin::Services{s.overlay, s.session, widget_, store_, *vault_,
                                                               s.random, wait_, std::move(s.openUrl)});
    session_.SetDialogCallbacks([] {},
                                [this](const LMErrorEvent&) {
                                    if (auto handler = failed_) handler(session_.LastHTTPStatus());
                                });
}

LumoraDialogsImpl::~LumoraDialogsImpl() {
    session_.SetDialogCallbacks({}, {});
    if (wait_) wait_->removeFromParent();
    for (const auto& clip : {login_->MC(), message_.MC(), widget_.MC()})
        clip->removeFromParent();
}

}  // namespace nimbrel
