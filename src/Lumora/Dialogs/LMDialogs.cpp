/*
 * Holds no state of its own: every call is forwarded to the game context current at that moment,
 * so the same call can reach different dialogs once the context changes.
 */
#include "src/Lumora/Dialogs/LMDialogs.h"

#include "src/GameContext.h"

namespace nimbrel {

void LMDialogs::Attach(engine::NativeOverlay& overlay, std::filesystem::path dataDir,
                       std::unique_ptr<engine::CredentialVault> vault,
                       std::function<void(const std::string&)> openUrl) {
    GameContext::current().attachDialogs(overlay, std::move(dataDir), std::move(vault), std::move(openUrl));
}

void LMDialogs::Detach() {
    GameContext::current().detachDialogs();
}

bool LMDialogs::IsAttached() {
    return GameContext::current().dialogsAttached();
}

ILMDialogs& LMDialogs::GetDialogs() {
    return Impl();
}

// Do not keep the reference across Attach or Detach.
LumoraDialogsImpl& LMDialogs::Impl() {
    return GameContext::current().dialogs();
}

}  // namespace nimbrel
