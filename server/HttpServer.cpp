/*
 * Runs the listening socket and the life of the server from bind to joined threads. A few threads
 * share one event loop; each accepted socket passes the connection limits, then goes with its slot
 * to a plain or TLS connection that works from the shared front. Accepting, its retry timer and
 * the closing of the acceptor share one strand, so they do not overlap. A stop runs in a fixed
 * order: no new connections, live ones drained, pending answers awaited, worker pools shut down,
 * and only then the event loop ended.
 */
#include "server/HttpServer.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/HttpConnections.h"
#include "server/HttpFront.h"
#include "server/ThreadName.h"

namespace nimbrel::server {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

// Event loops: the front only moves bytes and parses, so a few threads carry many connections.
unsigned ioThreads() {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 16 cores
    // give 4.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// An IPv4 client seen through a dual-stack socket counts as its IPv4 address.
std::string addressOf(const tcp::socket& socket) {
    boost::system::error_code ec;
    auto address = socket.remote_endpoint(ec).address();
    // A peer that has already gone has no remote endpoint. Such sockets share the one key "?" in
    // the per-address limit.
    if (ec) return "?";
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

std::unique_ptr<ssl::context> tlsContext(const ListenOptions& listen) {
    // True when exactly one of the two is set. Both empty means plain HTTP, which the null context
    // stands for from here on.
    if (listen.tlsCertFile.empty() != listen.tlsKeyFile.empty())
        throw std::runtime_error("give both a TLS certificate and its key, or neither");
    if (listen.tlsCertFile.empty()) return nullptr;
    for (const auto& f : {listen.tlsCertFile, listen.tlsKeyFile})
        if (!std::filesystem::is_regular_file(f)) throw std::runtime_error("cannot read TLS file " + f);
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    // tls_server negotiates the version, and the options take away everything below TLS 1.2.
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    try {
        context->use_certificate_chain_file(listen.tlsCertFile);
        context->use_private_key_file(listen.tlsKeyFile, ssl::context::pem);
    } catch (const boost::system::system_error&) {
        throw std::runtime_error("the TLS certificate or key cannot be used");
    }
    return context;
}

std::unique_ptr<StaticFiles> webFiles(const ListenOptions& listen, const Settings& settings) {
    if (!listen.webRoot) return nullptr;
    StaticOptions options;
    options.tls = !listen.tlsCertFile.empty();
    auto web = std::make_unique<StaticFiles>(*listen.webRoot, options);
    settings.log("serving the web files of " + web->root().string());
    return web;
}

std::unique_ptr<Console> consoleFor(const ListenOptions& listen, Api& api, const Settings& settings) {
    if (!listen.console) return nullptr;
    ConsoleOptions options;
    options.tls = !listen.tlsCertFile.empty();
    return std::make_unique<Console>(api.store(), settings, api.refusalCounts(), options);
}

tcp::endpoint endpointOf(net::io_context& ioc, const std::string& host, std::uint16_t port) {
    boost::system::error_code ec;
    // A literal address needs no lookup; only a host name goes to the resolver, and the first
    // endpoint it returns is the one used.
    const auto address = net::ip::make_address(host, ec);
    if (!ec) return {address, port};
    tcp::resolver resolver(ioc);
    const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
    if (ec || found.empty()) throw std::runtime_error("cannot listen on " + host + ": unknown host");
    return found.begin()->endpoint();
}

}  // namespace

class HttpServer::Impl {
  public:
    // Members are built in the order they are declared, not as listed here. Web files and
    // certificate are loaded before the port is opened, so a bad folder or key throws without the
    // address ever being bound.
    Impl(Api& api, const Settings& settings, const ListenOptions& listen)
        : front_(api, settings, webFiles(listen, settings), consoleFor(listen, api, settings)),
          tls_(tlsContext(listen)),
          work_(net::make_work_guard(ioc_)),
          acceptor_(net::make_strand(ioc_)),
          retry_(acceptor_.get_executor()) {
        const tcp::endpoint wanted = endpointOf(ioc_, listen.host, listen.port);
        try {
            acceptor_.open(wanted.protocol());
            // Has to be set before bind to have an effect: it lets a restarted server take the
            // port while old connections are still in TIME_WAIT.
            acceptor_.set_option(net::socket_base::reuse_address(true));
            acceptor_.bind(wanted);
            acceptor_.listen(net::socket_base::max_listen_connections);
        } catch (const boost::system::system_error& e) {
            throw std::runtime_error("cannot listen on " + listen.host + ":" + std::to_string(listen.port) +
                                     ": " + e.code().message());
        }
        // Asked from the socket, since a wanted port of 0 is replaced by the system's choice at
        // bind.
        port_ = acceptor_.local_endpoint().port();
        // Starting the first accept outside the strand is fine here: no thread runs the loop yet,
        // so no handler can run beside it.
        accept();
        for (unsigned i = 0; i < ioThreads(); ++i)
            threads_.emplace_back([this] {
                nameThisThread("http-io");
                ioc_.run();
            });
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { stop(); }

    std::uint16_t port() const { return port_; }
    bool tls() const { return tls_ != nullptr; }

    // Must not be called from an event loop thread, which would then join itself. A second caller
    // returns at once, even while the first is still stopping; wait() is what blocks until the
    // end.
    void stop() {
        {
            const std::lock_guard lock(stopMutex_);
            if (stopped_ || stopping_) return;
            stopping_ = true;
        }
        front_.stopping = true;
        // Other threads may be using the acceptor and the timer, so they are closed on their
        // strand. The flag is set first, so an accept that completed just before the close is
        // turned away in onAccept.
        net::post(acceptor_.get_executor(), [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            retry_.cancel();
        });
        front_.connections.stopAll();
        // The result is not looked at: once the grace time is over, the stop goes on with
        // connections still open.
        front_.connections.waitUntilEmpty(std::chrono::steady_clock::now() + front_.settings.stopGrace);
        // Answers waiting on a commit come in their own time (the store finishes what it has).
        front_.pendingAnswers.waitUntilNone();
        // What has not started by now is dropped; what runs is finished (its commit included).
        front_.logins.shutDown(WorkerPool::Waiting::Drop);
        front_.requests.shutDown(WorkerPool::Waiting::Drop);
        // Comes after the pools have shut down, because a worker's finished answer is sent from
        // these loops. It also ends run(), which the work guard would otherwise keep going, so the
        // joins can return.
        ioc_.stop();
        for (auto& t : threads_)
            t.join();
        {
            const std::lock_guard lock(stopMutex_);
            stopped_ = true;
        }
        stoppedChanged_.notify_all();
    }

    void wait() {
        std::unique_lock lock(stopMutex_);
        // The predicate makes a call after the stop return at once and ignores spurious wake-ups.
        stoppedChanged_.wait(lock, [this] { return stopped_; });
    }

  private:
    void accept() {
        // One accept is pending at a time; onAccept starts the next. The new socket gets a strand
        // of its own, so one connection's handlers do not run at once on two loop threads, while
        // different connections can.
        acceptor_.async_accept(
            net::make_strand(ioc_),
            [this](boost::system::error_code ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
    }

    void onAccept(boost::system::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || front_.stopping) return;
        if (ec) {
            // Out of file descriptors, say: try again shortly instead of spinning.
            front_.limitLog.report("the listening socket", "cannot accept: " + ec.message());
            retry_.expires_after(std::chrono::milliseconds(50));
            // A cancelled timer reports an error here, which ends the accept chain at a stop.
            retry_.async_wait([this](boost::system::error_code e) {
                if (!e && !front_.stopping) accept();
            });
            return;
        }
        const std::string address = addressOf(socket);
        auto admission = front_.limits.admit(address);
        // Without a slot the socket is closed before any HTTP or TLS byte is exchanged, and
        // accepting goes on.
        if (!admission.slot) {
            front_.limitLog.report(address, admission.refusal == ConnectionLimits::Refusal::TooManyFromAddress
                                                ? "a connection refused: too many open from that address"
                                                : "a connection refused: too many open in all");
            boost::system::error_code ignored;
            socket.close(ignored);
            return accept();
        }
        boost::system::error_code ignored;
        // Sends small answers without Nagle's delay. A failure costs only speed, so it is ignored.
        socket.set_option(tcp::no_delay(true), ignored);
        if (tls_)
            startTlsConnection(front_, *tls_, std::move(socket), address, std::move(*admission.slot));
        else
            startPlainConnection(front_, std::move(socket), address, std::move(*admission.slot));
        accept();
    }

    // Declared before the io_context and so destroyed after it: handlers still queued there, and
    // the connections they own, can refer to the front and the TLS context until they are gone.
    HttpFront front_;
    std::unique_ptr<ssl::context> tls_;
    net::io_context ioc_;
    // Keeps the event loops running while every connection waits on a worker (at a stop, with the
    // acceptor closed, nothing else would): the worker's answer must still go out.
    net::executor_work_guard<net::io_context::executor_type> work_;
    tcp::acceptor acceptor_;
    net::steady_timer retry_;
    std::uint16_t port_ = 0;
    std::vector<std::thread> threads_;
    std::mutex stopMutex_;
    std::condition_variable stoppedChanged_;
    bool stopping_ = false;
    bool stopped_ = false;
};

HttpServer::HttpServer(Api& api, const Settings& settings, const ListenOptions& listen)
    : impl_(std::make_unique<Impl>(api, settings, listen)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it. Impl's own
// destructor does the stop.
HttpServer::~HttpServer() = default;

std::uint16_t HttpServer::port() const {
    return impl_->port();
}

bool HttpServer::tls() const {
    return impl_->tls();
}

void HttpServer::wait() {
    impl_->wait();
}

void HttpServer::stop() {
    impl_->stop();
}

}  // namespace nimbrel::server
