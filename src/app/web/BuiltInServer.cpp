#include "src/app/BuiltInServer.h"

namespace nimbrel {

// No server runs inside a web page.
struct BuiltInServer::Impl {};

BuiltInServer::BuiltInServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BuiltInServer::~BuiltInServer() = default;

std::unique_ptr<BuiltInServer> BuiltInServer::start(const std::filesystem::path&, const DeploymentSettings&) {
    return nullptr;
}

std::string BuiltInServer::baseUrl() const {
    return {};
}

}  // namespace nimbrel
