#include "src/Lumora/Dialogs/LMDialogs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "src/Lumora/LMSession.h"

extern char** environ;

namespace nimbrel {

namespace {

std::unique_ptr<LumoraDialogsImpl>& instance() {
    static std::unique_ptr<LumoraDialogsImpl> dialogs;
    return dialogs;
}

// Hands the address to the desktop's opener as one argument, without a shell.
void openInBrowser(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        std::cerr << "nimbrel: not opening " << url << ": not a web address\n";
        return;
    }
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (const int rc = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
        std::cerr << "nimbrel: could not open " << url << ": " << std::strerror(rc) << '\n';
        return;
    }
    // Reaped without waiting long: xdg-open hands the address on and ends.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

void LMDialogs::Attach(engine::NativeOverlay& overlay, engine::Random& random, std::filesystem::path dataDir,
                       std::unique_ptr<engine::CredentialVault> vault,
                       std::function<void(const std::string&)> openUrl) {
    instance().reset();
    if (!vault) vault = engine::CredentialVault::platform("nimbrel");
    if (!openUrl) openUrl = openInBrowser;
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
