#pragma once
// The current game's dialog set (held by GameContext::current()). Attach makes it for an overlay
// (again, replacing the one before: a new overlay needs new dialogs); GetDialogs returns it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/store/CredentialVault.h"
#include "src/Lumora/Dialogs/LumoraDialogsImpl.h"

namespace nimbrel {

class LMDialogs {
  public:
    LMDialogs() = delete;
    // Makes the dialogs on `overlay` with the login memory store in `dataDir`. Without a vault
    // the platform's is used; without `openUrl` addresses open in the platform's browser (engine::openUrl).
    static void Attach(engine::NativeOverlay& overlay, std::filesystem::path dataDir,
                       std::unique_ptr<engine::CredentialVault> vault = {},
                       std::function<void(const std::string&)> openUrl = {});
    // Drops the dialogs (before their overlay goes).
    static void Detach();
    static bool IsAttached();
    // Throws std::logic_error before Attach.
    static ILMDialogs& GetDialogs();
    static LumoraDialogsImpl& Impl();
};

}  // namespace nimbrel
