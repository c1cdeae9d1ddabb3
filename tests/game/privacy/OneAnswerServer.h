#pragma once
// A server on loopback that answers each request with a status line and a body and then closes the
// connection, with no length: the client cannot tell a cut body from a whole one. For answers that the
// reference server does not give.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace nimbleton::test {

class OneAnswerServer {
public:
    explicit OneAnswerServer(std::string body) : body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 4);
        // Every request gets the same answer (the privacy text screen asks for its page as well).
        thread_ = std::thread([this] {
            while (true) {
                int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                char buf[8192];
                (void)::recv(c, buf, sizeof buf, 0);
                const std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body_;
                (void)::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
                ::shutdown(c, SHUT_WR);
                // The rest of the request is read (briefly), so the close is a clean end and no reset.
                timeval wait{0, 200 * 1000};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                while (::recv(c, buf, sizeof buf, 0) > 0) {
                }
                ::close(c);
            }
        });
    }
    ~OneAnswerServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/consent/"; }

private:
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace nimbleton::test
