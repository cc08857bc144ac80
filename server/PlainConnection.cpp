#include "server/HttpConnection.h"
#include "server/HttpConnections.h"

namespace nimbrel::server {

void startPlainConnection(HttpFront& front, boost::asio::ip::tcp::socket socket, std::string address,
                          ConnectionLimits::Slot slot) {
    std::make_shared<HttpConnection<beast::tcp_stream>>(front, beast::tcp_stream(std::move(socket)),
                                                        std::move(address), std::move(slot))
        ->start();
}

}  // namespace nimbrel::server
