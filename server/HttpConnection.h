#pragma once
// One client connection of the HTTP front (plain TCP or TLS), driven by Boost.Beast on Asio.
//
// A connection holds no thread while it waits: it reads a request with deadlines and caps, and
// writes the answer when it is posted back. A record (game_log) is checked on the event loop and
// answered once its commit is durable, with no thread waiting for it (Api::answerLater); every
// other research call runs on a worker thread, where its database work blocks. Requests on one
// connection are answered in turn.
//
// Limits, each closing the connection (after the uniform failure where an answer is due):
// - waiting for a request's first byte: Settings::keepAlive;
// - the whole request, headers and body: Settings::requestDeadline from its first byte;
// - request line and headers: maxHeaderBytes and maxHeaderFields;
// - the body, chunked or not: maxRequestBytes;
// - taking the answer: writeDeadline, plus the time a large file needs at minWriteBytesPerSecond.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "server/HttpFields.h"
#include "server/HttpFront.h"
#include "server/HttpRoutes.h"

namespace nimbrel::server {

namespace beast = boost::beast;
namespace http = boost::beast::http;

template <class Stream>
class HttpConnection final : public LiveConnection,
                             public std::enable_shared_from_this<HttpConnection<Stream>> {
  public:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    HttpConnection(HttpFront& front, Stream stream, std::string address, ConnectionLimits::Slot slot)
        : front_(front),
          stream_(std::move(stream)),
          address_(std::move(address)),
          slot_(std::move(slot)),
          buffer_(front.settings.maxHeaderBytes + kReadChunk) {}

    ~HttpConnection() override { front_.connections.remove(registration_); }

    void start() {
        registration_ = front_.connections.add(this->weak_from_this());
        if constexpr (kTls) {
            lowest().expires_after(front_.settings.requestDeadline);
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (ec) return self->close();
                                        self->waitForRequest();
                                    });
        } else {
            boost::asio::dispatch(stream_.get_executor(),
                                  [self = this->shared_from_this()] { self->waitForRequest(); });
        }
    }

    void stopSoon() override {
        boost::asio::post(stream_.get_executor(), [self = this->shared_from_this()] {
            self->stopping_ = true;
            // Waiting for or receiving a request: nothing is owed to this client.
            if (self->phase_ == Phase::Reading) self->close();
        });
    }

  private:
    enum class Phase { Reading, Answering, Closed };
    static constexpr std::size_t kReadChunk = 64 * 1024;

    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    // A completion already queued when the connection was closed (a stop, say) must not go on to
    // run a request whose answer could never be sent.
    bool closed() const { return phase_ == Phase::Closed; }

    void waitForRequest() {
        if (stopping_ || front_.stopping) return close();
        phase_ = Phase::Reading;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(front_.settings.maxHeaderBytes));
        parser_->body_limit(front_.settings.maxRequestBytes);
        if (buffer_.size() > 0) return readHeader();
        // Between requests only the keep-alive time counts; the request's own deadline starts
        // with its first byte.
        lowest().expires_after(front_.settings.keepAlive);
        stream_.async_read_some(buffer_.prepare(kReadChunk),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (ec || self->closed()) return self->close();
                                    self->buffer_.commit(n);
                                    self->readHeader();
                                });
    }

    void readHeader() {
        lowest().expires_after(front_.settings.requestDeadline);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec) {
        if (closed()) return;
        if (ec) return refuse(ec);
        const auto& request = parser_->get();
        if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) >
            front_.settings.maxHeaderFields)
            return refuseWith("more than " + std::to_string(front_.settings.maxHeaderFields) +
                              " header fields");
        if (beast::iequals(request[http::field::expect], "100-continue") && !parser_->is_done()) {
            http::response<http::empty_body> go{http::status::continue_, request.version()};
            return beast::async_write(stream_, http::message_generator(std::move(go)),
                                      [self = this->shared_from_this()](beast::error_code e, std::size_t) {
                                          if (e || self->closed()) return self->close();
                                          self->readBody();
                                      });
        }
        readBody();
    }

    void readBody() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             if (self->closed()) return;
                             if (ec) return self->refuse(ec);
                             self->answer();
                         });
    }

    // A request that could not be read whole: a client that went or stalled is let go, one that
    // broke a limit or the syntax gets the uniform failure.
    void refuse(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == boost::asio::error::operation_aborted ||
            ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
            return close();
        if (ec == beast::error::timeout) {
            front_.limitLog.report(address_, "a request did not arrive whole within " +
                                                 std::to_string(front_.settings.requestDeadline.count()) +
                                                 " s");
            return close();
        }
        if (ec == http::error::body_limit) return refuseWith("a request body over the size limit");
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuseWith("request headers over the size limit");
        refuseWith("a malformed request (" + ec.message() + ")");
    }

    void refuseWith(const std::string& why) {
        front_.limitLog.report(address_, why);
        closeAfterAnswer_ = true;
        sendXml(uniformFailureBody());
    }

    void answer() {
        phase_ = Phase::Answering;
        request_ = parser_->release();
        parser_.reset();
        const std::string method(request_.method_string());
        if (isConsolePath(request_.target())) {
            if (front_.console) return callConsole(method);
            return send(http::response<http::string_body>{http::status::not_found, request_.version()});
        }
        const HttpRoute route = routeOf(method, request_.target(), front_.web != nullptr);
        switch (route.kind) {
            case HttpRoute::Kind::Research:
                return callResearch(route, method);
            case HttpRoute::Kind::Web:
                return sendWebAnswer(method);
            case HttpRoute::Kind::NotFound:
                break;
        }
        http::response<http::string_body> res{http::status::not_found, request_.version()};
        send(std::move(res));
    }

    void callResearch(const HttpRoute& route, const std::string& method) {
        HttpRequest in;
        in.method = method;
        in.call = route.call;
        in.query = route.query;
        in.body = std::move(request_.body());
        in.contentType = std::string(request_[http::field::content_type]);
        in.address = clientAddress(address_, request_["X-Forwarded-For"], front_.settings.trustedProxies);
        const bool login = isLoginCall(route, method);
        if (!login && front_.api.mayAnswerLater(in) && answerLater(in)) return;
        callBlocking(std::move(in), login);
    }

    // A record's answer comes when its commit is durable, with no thread waiting for it.
    bool answerLater(const HttpRequest& in) {
        auto self = this->shared_from_this();
        Api::Later later{[self, ticket = front_.pendingAnswers.track()](std::function<void()> step) {
                             boost::asio::post(self->stream_.get_executor(), std::move(step));
                         },
                         [self](std::string body) { self->sendXml(std::move(body)); },
                         [self](HttpRequest request) { self->callBlocking(std::move(request), false); }};
        return front_.api.answerLater(in, std::move(later));
    }

    // The call runs on a worker thread, which posts the answer back.
    void callBlocking(HttpRequest in, bool login) {
        auto job = [self = this->shared_from_this(), in = std::move(in)] {
            std::string body = self->front_.api.handle(in);
            boost::asio::post(self->stream_.get_executor(),
                              [self, body = std::move(body)]() mutable { self->sendXml(std::move(body)); });
        };
        if ((login ? front_.logins : front_.requests).tryPost(std::move(job))) return;
        // Only the login threads cap their queue: a burst past it is told to come back later.
        front_.limitLog.report(address_, login ? "a login refused: every login thread is busy"
                                               : "a request refused: the server is stopping");
        sendXml(uniformFailureBody());
    }

    // The console answers on a worker thread: its pages read the database.
    void callConsole(const std::string& method) {
        ConsoleRequest in;
        in.method = method;
        in.target = std::string(request_.target());
        in.cookie = std::string(request_[http::field::cookie]);
        in.body = std::move(request_.body());
        in.contentType = std::string(request_[http::field::content_type]);
        in.address = clientAddress(address_, request_["X-Forwarded-For"], front_.settings.trustedProxies);
        auto job = [self = this->shared_from_this(), in = std::move(in)] {
            auto answer = std::make_shared<ConsoleAnswer>(self->front_.console->answer(in));
            boost::asio::post(self->stream_.get_executor(),
                              [self, answer] { self->sendConsoleAnswer(std::move(*answer)); });
        };
        if (front_.requests.tryPost(std::move(job))) return;
        send(http::response<http::string_body>{http::status::service_unavailable, request_.version()});
    }

    void sendConsoleAnswer(ConsoleAnswer a) {
        const auto status = static_cast<http::status>(a.status);
        const auto withHeaders = [&](auto& res) {
            for (const auto& [name, value] : a.headers)
                res.insert(name, value);
        };
        if (a.file) {
            http::file_body::value_type body;
            beast::file file;
            beast::error_code ec;
            file.native_handle(a.file->release());
            body.reset(std::move(file), ec);
            if (!ec) {
                http::response<http::file_body> res{std::piecewise_construct,
                                                    std::make_tuple(std::move(body)),
                                                    std::make_tuple(status, request_.version())};
                withHeaders(res);
                return send(std::move(res));
            }
            front_.settings.log("console: cannot send a download: " + ec.message());
            return send(
                http::response<http::string_body>{http::status::internal_server_error, request_.version()});
        }
        http::response<http::string_body> res{status, request_.version()};
        withHeaders(res);
        res.body() = std::move(a.body);
        send(std::move(res));
    }

    void sendWebAnswer(const std::string& method) {
        const StaticAnswer a = front_.web->answer(StaticRequest{
            method, std::string(request_.target()), std::string(request_[http::field::accept_encoding]),
            std::string(request_[http::field::if_none_match])});
        const auto withHeaders = [&](auto& res) {
            for (const auto& [name, value] : a.headers)
                res.set(name, value);
        };
        const auto status = static_cast<http::status>(a.status);
        if (!a.bodySent) {
            http::response<http::empty_body> res{status, request_.version()};
            withHeaders(res);
            res.content_length(a.contentLength());
            return send(std::move(res), false);
        }
        if (a.file && a.file->size > 0) {
            http::file_body::value_type file;
            beast::error_code ec;
            file.open(a.file->path.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                http::response<http::file_body> res{std::piecewise_construct,
                                                    std::make_tuple(std::move(file)),
                                                    std::make_tuple(status, request_.version())};
                withHeaders(res);
                return send(std::move(res));
            }
            front_.settings.log("web files: cannot open " + a.file->path.string() + ": " + ec.message());
            return send(http::response<http::string_body>{http::status::not_found, request_.version()});
        }
        http::response<http::string_body> res{status, request_.version()};
        withHeaders(res);
        res.body() = a.body;
        send(std::move(res));
    }

    void sendXml(std::string body) {
        http::response<http::string_body> res{http::status::ok, request_.version()};
        res.set(http::field::content_type, "text/xml; charset=utf-8");
        res.body() = std::move(body);
        send(std::move(res));
    }

    template <class Body>
    void send(http::response<Body>&& res, bool preparePayload = true) {
        phase_ = Phase::Answering;
        const bool keepOpen = !closeAfterAnswer_ && !stopping_ && !front_.stopping && request_.keep_alive();
        res.keep_alive(keepOpen);
        if (preparePayload) res.prepare_payload();
        const auto size = res.payload_size().value_or(0);
        lowest().expires_after(
            front_.settings.writeDeadline +
            std::chrono::seconds(size / std::max<std::size_t>(1, front_.settings.minWriteBytesPerSecond)));
        write(http::message_generator(std::move(res)), keepOpen);
    }

    // One write path for every kind of answer (the generator hides the body's type).
    void write(http::message_generator message, bool keepOpen) {
        beast::async_write(stream_, std::move(message),
                           [self = this->shared_from_this(), keepOpen](beast::error_code ec, std::size_t) {
                               if (ec) return self->close();
                               if (!keepOpen) return self->finish();
                               self->request_ = {};
                               self->waitForRequest();
                           });
    }

    // Cuts the connection at once (a client that went, stalled or is stopped).
    void close() {
        if (phase_ == Phase::Closed) return;
        phase_ = Phase::Closed;
        lowest().close();
    }

    // Ends the connection after its last answer. A client may still be sending the rest of a
    // refused request: its bytes are read and dropped for a moment, so that closing does not
    // reset the connection before the client has read the answer.
    void finish() {
        if (phase_ == Phase::Closed) return;
        phase_ = Phase::Closed;
        buffer_.consume(buffer_.size());
        lowest().expires_after(std::chrono::seconds(1));
        if constexpr (kTls) {
            stream_.async_shutdown(
                [self = this->shared_from_this()](beast::error_code) { self->lowest().close(); });
        } else {
            beast::error_code ignored;
            lowest().socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
            drain(0);
        }
    }

    void drain(std::size_t dropped) {
        stream_.async_read_some(buffer_.prepare(kReadChunk), [self = this->shared_from_this(), dropped](
                                                                 beast::error_code ec, std::size_t n) {
            if (ec || dropped + n > self->front_.settings.maxRequestBytes) return self->lowest().close();
            self->drain(dropped + n);
        });
    }

    HttpFront& front_;
    Stream stream_;
    const std::string address_;
    const ConnectionLimits::Slot slot_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::string_body> request_;
    std::uint64_t registration_ = 0;
    Phase phase_ = Phase::Reading;
    bool stopping_ = false;
    bool closeAfterAnswer_ = false;
};

}  // namespace nimbrel::server
