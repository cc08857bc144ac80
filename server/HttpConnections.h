#pragma once
// Starts the connection of an accepted socket, plain or TLS. Each kind is built in its own file,
// since the connection's template is heavy to compile.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <string>

#include "server/ConnectionLimits.h"

namespace nimbrel::server {

struct HttpFront;

void startPlainConnection(HttpFront& front, boost::asio::ip::tcp::socket socket, std::string address,
                          ConnectionLimits::Slot slot);
void startTlsConnection(HttpFront& front, boost::asio::ssl::context& tls, boost::asio::ip::tcp::socket socket,
                        std::string address, ConnectionLimits::Slot slot);

}  // namespace nimbrel::server
