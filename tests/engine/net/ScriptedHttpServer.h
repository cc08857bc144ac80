/*
 * Each connection carries one request and is then closed. The constructor opens the listening
 * socket and starts the accept thread, which hands every accepted connection to a new thread
 * running serve. That thread parses the request, records it, asks the current script for a reply
 * and writes it out. The script, the recorded requests and the stop flag are shared between
 * threads and guarded by one mutex, while the waits on sockets are short polls so that a stop is
 * noticed quickly.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for tests: every request is recorded and answered by a script,
// which can also send redirects, arbitrary bodies, or never answer at all. Runs on its own
// threads (plain sockets, one thread per connection); destroying it releases requests left hanging, stops it
// and joins.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

// The script is called on connection threads, possibly several at once, so whatever it captures
// must cope with that and outlive the server.
class ScriptedHttpServer final {
  public:
    struct Received {
        std::string method;
        std::string path;
        std::string query;  // raw, without '?'
        std::string body;
        std::string contentType;
    };
    // The defaults describe an empty 200 answer, so a script sets only what differs. With hang
    // set, the other fields are ignored.
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/xml";
        std::string location;  // sent as Location when not empty
        bool hang = false;     // never answer (until the server is destroyed)
        int delayMs = 0;       // wait this long before answering

        static Reply with(int status, std::string body) {
            Reply r;
            r.status = status;
            r.body = std::move(body);
            return r;
        }
        static Reply redirect(std::string location) {
            Reply r = with(302, "moved");
            r.location = std::move(location);
            return r;
        }
        static Reply never() {
            Reply r;
            r.hang = true;
            return r;
        }
    };
    using Script = std::function<Reply(const Received&)>;

    // The address is zeroed, so bind gets port 0 and the system picks a free port, which lets
    // several servers run side by side. getsockname then reads back the number chosen. The accept
    // thread starts last, when the socket and all members are ready.
    explicit ScriptedHttpServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("test server could not listen");
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;
    // The order matters. The flag is set under the lock so that a hanging request cannot miss the
    // wake-up between its check and its sleep. The accept thread is joined before the connection
    // threads, because it is the one that adds to connections_. The listener closes once nobody
    // uses it.
    ~ScriptedHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        acceptor_.join();
        for (auto& t : connections_)
            t.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // A request already past its script lookup keeps the old script, because serve works on a
    // copy.
    void setScript(Script script) {
        std::lock_guard lock(mutex_);
        script_ = std::move(script);
    }
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    // Takes the mutex itself, so it must not be called with the mutex held.
    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void acceptLoop() {
        while (!stopping()) {
            // A bare accept could block for ever and keep the destructor waiting. With the 20 ms
            // poll the stop flag is checked again soon after each quiet spell.
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // The descriptor is captured by value, and this thread closes it however serve
            // returns. Finished threads stay in the list until the destructor joins them.
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Reads one request (headers, then a body of Content-Length bytes); false if the peer left.
    bool readRequest(int fd, Received& r) {
        std::string data;
        char buf[4096];
        std::size_t headerEnd = std::string::npos;
        std::size_t length = 0;
        while (true) {
            // The headers are parsed once, as soon as the blank line has arrived, however the
            // bytes were split between reads. For "GET /p?x=1 HTTP/1.1" the spaces are at 3 and
            // 10, so the target is the 6 characters "/p?x=1", giving path "/p" and query "x=1".
            // Without a '?', the path is the whole target.
            if (headerEnd == std::string::npos) {
                headerEnd = data.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    const std::string head = data.substr(0, headerEnd);
                    const auto lineEnd = head.find("\r\n");
                    const std::string line = head.substr(0, lineEnd);
                    const auto sp1 = line.find(' '), sp2 = line.rfind(' ');
                    r.method = line.substr(0, sp1);
                    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
                    const auto q = target.find('?');
                    r.path = target.substr(0, q);
                    if (q != std::string::npos) r.query = target.substr(q + 1);
                    r.contentType = header(head, "content-type");
                    const std::string cl = header(head, "content-length");
                    length = cl.empty() ? 0 : std::stoul(cl);
                }
            }
            // The 4 skips the blank line that ends the headers. Without a Content-Length the
            // length is 0, so the request is complete as soon as its headers are.
            if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) {
                r.body = data.substr(headerEnd + 4, length);
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            // A silent peer must not hold up destruction, so the stop flag is checked after each
            // empty wait.
            if (::poll(&p, 1, 20) <= 0) {
                if (stopping()) return false;
                continue;
            }
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            data.append(buf, static_cast<std::size_t>(n));
            // A TLS handshake sent to this plain server: answer as plain HTTP servers do.
            if (static_cast<unsigned char>(data[0]) == 0x16) {
                // This marker in place of a method tells serve to refuse the connection without
                // recording it or running the script.
                r.method = "TLS";
                return true;
            }
        }
    }

    // The name must be passed in lower case, since only the names in the request are lowered. The
    // search starts after the first line break, which skips the request line. The first match
    // wins, leading spaces are dropped from its value, and a missing header gives an empty string.
    static std::string header(const std::string& head, const std::string& lowerName) {
        std::size_t pos = head.find("\r\n");
        while (pos != std::string::npos) {
            const std::size_t start = pos + 2;
            const std::size_t end = head.find("\r\n", start);
            // The head was cut before its final line break, so the last header has no end marker
            // and runs to the end of the text.
            const std::string line =
                head.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (name == lowerName) {
                    std::size_t v = colon + 1;
                    while (v < line.size() && line[v] == ' ')
                        ++v;
                    return line.substr(v);
                }
            }
            pos = end;
        }
        return {};
    }

    void serve(int fd) {
        Received r;
        if (!readRequest(fd, r)) return;
        if (r.method == "TLS") {
            // The size less one leaves the terminating zero out of what is sent.
            static constexpr char kRefusal[] = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
            ::send(fd, kRefusal, sizeof kRefusal - 1, MSG_NOSIGNAL);
            return;
        }
        Script script;
        {
            std::lock_guard lock(mutex_);
            // Recorded before any answer goes out, so a client that has its reply can rely on
            // received() listing the request.
            received_.push_back(r);
            // The copy lets the script run without the lock, so it may take its time or call
            // received() and setScript() without a deadlock.
            script = script_;
        }
        const Reply reply = script(r);
        if (reply.hang) {
            // The wait gives up the mutex while it sleeps, so other requests go on being served.
            // Nothing is sent on release; the caller just closes the connection.
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return stopping_; });
            return;
        }
        if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        // send may take only part of the data, so the loop continues from where it stopped.
        // MSG_NOSIGNAL turns a departed client into an error return here, where SIGPIPE would
        // otherwise end the test process.
        std::size_t sent = 0;
        while (sent < out.size()) {
            const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int listener_ = -1;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    // Written before the accept thread starts and not changed afterwards, so it is read without
    // the lock.
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    Script script_;
    std::vector<Received> received_;
};

}  // namespace testing_http
