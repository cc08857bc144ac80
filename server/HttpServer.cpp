#include "server/HttpServer.h"

#include <httplib.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "server/ReadOnlyFile.h"
#include "server/StaticFiles.h"

namespace nimbrel::server {
namespace {

constexpr const char* kRoute = R"(/lumora/TRUNK/api/([A-Za-z_]{1,32}))";
constexpr const char* kXml = "text/xml; charset=utf-8";
constexpr const char* kAnyPath = R"([\s\S]*)";
constexpr std::size_t kSliceBytes = 64 * 1024;

// Paths under /lumora/ belong to the research protocol; the web files never answer there, so an
// unknown call keeps the plain 404 it gets without them.
bool isResearchPath(const std::string& path) {
    return path == "/lumora" || path.starts_with("/lumora/");
}

// Sends one answer of the web files through httplib.
void sendWebAnswer(const StaticFiles& web, const LogSink& log, const httplib::Request& req,
                   httplib::Response& res) {
    if (isResearchPath(req.path)) {
        res.status = 404;
        return;
    }
    // httplib would cut a body to the bytes of a Range header while keeping the answer's status 200;
    // the web files always answer whole files, so its parsed ranges are dropped. (The request
    // httplib hands over is its own non-const object.)
    const_cast<httplib::Request&>(req).ranges.clear();
    const StaticAnswer answer =
        web.answer(StaticRequest{req.method, req.target, req.get_header_value("Accept-Encoding"),
                                 req.get_header_value("If-None-Match")});
    std::shared_ptr<ReadOnlyFile> file;
    if (answer.file && answer.file->size > 0) {
        try {
            file = std::make_shared<ReadOnlyFile>(answer.file->path);
        } catch (const std::runtime_error& e) {
            log(std::string("web files: ") + e.what());
            res.status = 404;
            return;
        }
    }
    res.status = answer.status;
    std::string contentType;
    for (const auto& [name, value] : answer.headers) {
        if (name == "Content-Type")
            contentType = value;
        else
            res.set_header(name, value);
    }
    if (!file) {
        if (!contentType.empty()) res.set_content(answer.body, contentType);
        return;
    }
    // httplib calls this for GET only, a slice at a time; for HEAD it sends the length alone.
    const auto path = answer.file->path.string();
    auto buffer = std::make_shared<std::vector<char>>();
    res.set_content_provider(
        static_cast<std::size_t>(answer.file->size), contentType,
        [file, buffer, path, log](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const std::size_t n = std::min(length, kSliceBytes);
            buffer->resize(n);
            if (!file->readAt(offset, buffer->data(), n)) {
                log("web files: " + path + " ended or failed while being sent");
                return false;
            }
            return sink.write(buffer->data(), n);
        });
}

}  // namespace

HttpServer::HttpServer(Api& api, const Settings& settings, const ListenOptions& listen) : api_(api) {
    if (listen.tlsCertFile.empty() != listen.tlsKeyFile.empty())
        throw std::runtime_error("give both a TLS certificate and its key, or neither");
    if (!listen.tlsCertFile.empty()) {
        for (const auto& f : {listen.tlsCertFile, listen.tlsKeyFile})
            if (!std::filesystem::is_regular_file(f)) throw std::runtime_error("cannot read TLS file " + f);
        auto tlsServer =
            std::make_unique<httplib::SSLServer>(listen.tlsCertFile.c_str(), listen.tlsKeyFile.c_str());
        if (!tlsServer->is_valid()) throw std::runtime_error("the TLS certificate or key cannot be used");
        server_ = std::move(tlsServer);
        tls_ = true;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }

    // Answers go out at once: without TCP_NODELAY a header and body written separately can wait
    // for a delayed acknowledgement (accepted sockets inherit the option from the listener).
    server_->set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    server_->set_payload_max_length(settings.maxRequestBytes);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->set_keep_alive_timeout(settings.keepAlive.count());
    server_->set_keep_alive_max_count(100000);

    const auto requestOf = [](const httplib::Request& req) {
        HttpRequest in;
        in.method = req.method;
        in.call = req.matches[1];
        const auto q = req.target.find('?');
        if (q != std::string::npos) in.query = req.target.substr(q + 1);
        in.contentType = req.get_header_value("Content-Type");
        in.address = req.remote_addr;
        return in;
    };
    server_->Get(kRoute, [this, requestOf](const httplib::Request& req, httplib::Response& res) {
        res.set_content(api_.handle(requestOf(req)), kXml);
    });
    // POST bodies are read here rather than by httplib, which would cap form bodies at 8 KiB; the
    // payload limit above still holds.
    const std::size_t maxBody = settings.maxRequestBytes;
    server_->Post(kRoute, [this, requestOf, maxBody](const httplib::Request& req, httplib::Response& res,
                                                     const httplib::ContentReader& reader) {
        HttpRequest in = requestOf(req);
        bool tooLarge = false;
        reader([&](const char* data, std::size_t length) {
            if (in.body.size() + length > maxBody) {
                tooLarge = true;
                return false;
            }
            in.body.append(data, length);
            return true;
        });
        res.set_content(tooLarge ? uniformFailureBody() : api_.handle(in), kXml);
    });
    if (listen.webRoot) {
        StaticOptions options;
        options.tls = tls_;
        web_ = std::make_unique<StaticFiles>(*listen.webRoot, options);
        settings.log("serving the web files of " + web_->root().string());
        // Registered after the research routes, which therefore win; every method, so that the web
        // files can refuse all but GET and HEAD.
        const auto handler = [web = web_.get(), log = settings.log](const httplib::Request& req,
                                                                    httplib::Response& res) {
            sendWebAnswer(*web, log, req, res);
        };
        server_->Get(kAnyPath, handler);
        server_->Post(kAnyPath, handler);
        server_->Put(kAnyPath, handler);
        server_->Patch(kAnyPath, handler);
        server_->Delete(kAnyPath, handler);
        server_->Options(kAnyPath, handler);
    }
    // Requests httplib itself refuses (too large, malformed) get the uniform protocol failure;
    // unknown paths stay plain 404s, and the web files' 404 and 405 answers stay as they are.
    server_->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (res.status == 404 || res.status == 405) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 200;
            res.set_content(uniformFailureBody(), kXml);
            return httplib::Server::HandlerResponse::Handled;
        }));

    const int bound = listen.port == 0 ? server_->bind_to_any_port(listen.host)
                                       : (server_->bind_to_port(listen.host, listen.port) ? listen.port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + listen.host + ":" + std::to_string(listen.port));
    port_ = static_cast<std::uint16_t>(bound);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only takes effect on a running server: return once it runs.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void HttpServer::stop() {
    server_->stop();
}

void HttpServer::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace nimbrel::server
