#include "src/Lumora/Dialogs/LMDialogs.h"

#include <iostream>
#include <stdexcept>

#include "engine/platform/OpenUrl.h"
#include "src/Lumora/LMSession.h"

namespace nimbrel {

namespace {

std::unique_ptr<LumoraDialogsImpl>& instance() {
    static std::unique_ptr<LumoraDialogsImpl> dialogs;
    return dialogs;
}

}  // namespace

void LMDialogs::Attach(engine::NativeOverlay& overlay, engine::Random& random, std::filesystem::path dataDir,
                       std::unique_ptr<engine::CredentialVault> vault,
                       std::function<void(const std::string&)> openUrl) {
    instance().reset();
    if (!vault) vault = engine::CredentialVault::platform("nimbrel");
    if (!openUrl) openUrl = [](const std::string& url) { engine::openUrl(url); };
    instance() = std::make_unique<LumoraDialogsImpl>(
        LumoraDialogsImpl::Services{overlay, LMSession::GetSessionObject(), random, std::move(dataDir),
                                    std::move(vault), std::move(openUrl)});
}

void LMDialogs::Detach() {
    instance().reset();
}

bool LMDialogs::IsAttached() {
    return static_cast<bool>(instance());
}

ILMDialogs& LMDialogs::GetDialogs() {
    return Impl();
}

LumoraDialogsImpl& LMDialogs::Impl() {
    if (!instance()) throw std::logic_error("the dialogs are not attached to an overlay");
    return *instance();
}

}  // namespace nimbrel
