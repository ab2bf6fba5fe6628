// An HTTP endpoint that reads request bodies as fast as the socket gives them and drops them:
// what curl can send on this machine with nothing behind the socket, the ceiling any backend's
// upload figure is read against. Writes its port to the file named by its argument; serves
// one connection at a time until killed.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool send_all(int fd, const std::string &text)
{
    size_t off = 0;
    while (off < text.size()) {
        const auto n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

void serve(int fd, char *buf, size_t size)
{
    std::string head;
    size_t body_start = 0;
    while (body_start == 0) {
        const auto n = ::recv(fd, buf, size, 0);
        if (n <= 0 || head.size() > (64u << 10))
            return;
        head.append(buf, static_cast<size_t>(n));
        const auto end = head.find("\r\n\r\n");
        if (end != std::string::npos)
            body_start = end + 4;
    }
    std::string lower = head.substr(0, body_start);
    for (auto &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto cl = lower.find("\r\ncontent-length:");
    unsigned long long left = cl == std::string::npos ? 0 : std::strtoull(lower.c_str() + cl + 17, nullptr, 10);
    const unsigned long long already = head.size() - body_start;
    left = left > already ? left - already : 0;
    if (lower.find("\r\nexpect: 100-continue") != std::string::npos && !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
        return;
    while (left > 0) {
        const auto n = ::recv(fd, buf, size, 0);
        if (n <= 0)
            return;
        left -= std::min<unsigned long long>(left, static_cast<unsigned long long>(n));
    }
    send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT_FILE\n", argv[0]);
        return 2;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 4) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        std::perror("null sink");
        return 1;
    }
    if (FILE *f = std::fopen(argv[1], "w")) {
        std::fprintf(f, "%d\n", ntohs(a.sin_port));
        std::fclose(f);
    }
    constexpr size_t size = 4u << 20;
    const std::unique_ptr<char[]> buf(new char[size]);
    for (;;) {
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0)
            continue;
        serve(c, buf.get(), size);
        ::close(c);
    }
}
