/*
 * Wraps an accepted socket in a TLS stream and starts a connection on it; no pointer is kept here,
 * so the connection must keep itself alive after start().
 */
#include "server/HttpConnection.h"
#include "server/HttpConnections.h"

namespace nimbrel::server {

void startTlsConnection(HttpFront& front, boost::asio::ssl::context& tls, boost::asio::ip::tcp::socket socket,
                        std::string address, ConnectionLimits::Slot slot) {
    using Stream = beast::ssl_stream<beast::tcp_stream>;
    std::make_shared<HttpConnection<Stream>>(front, Stream(beast::tcp_stream(std::move(socket)), tls),
                                             std::move(address), std::move(slot))
        ->start();
}

}  // namespace nimbrel::server
