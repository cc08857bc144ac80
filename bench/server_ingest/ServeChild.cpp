/*
 * Serves the store until the parent closes the pipe on standard input.
 */
#include "ServeChild.h"

#include <unistd.h>

#include <iostream>

#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Store.h"

namespace ingest {

int serveChild(const std::string& location, HashCost cost) {
    using namespace nimbrel::server;
    const Settings settings = benchSettings(cost);
    auto db = Store::open(location, Store::Mode::MustExist);
    Api api(*db, settings);
    HttpServer http(api, settings, ListenOptions{});
    // endl flushes: on a pipe the line could otherwise stay buffered while the parent waits for
    // it.
    std::cout << http.port() << std::endl;
    char ch = 0;
    // Bytes that arrive are ignored; only end of file or an error ends the wait.
    while (::read(STDIN_FILENO, &ch, 1) > 0) {
    }
    http.stop();
    return 0;
}

}  // namespace ingest
