// The local backend's request bodies: the real server (its routes and handlers,
// set up as its main() does) runs on a loopback port inside the fuzzer's
// process, and each input goes to it as one HTTP request. A crash or sanitizer
// report anywhere in the server ends the fuzzer; a request that gets no answer
// within a few seconds counts as a hang and aborts.
#include "app.h"
#include "connection.h"
#include "seed.h"
#include "server_requests.h"
#include "store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace devserver;

namespace {

int port = 0;
fuzzrequests::Ids ids;

int connectToServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool sendAll(int fd, const std::string &bytes)
{
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

/// Everything the server sends until it closes the connection; false when it
/// stays silent for 5 s.
bool readAnswer(int fd, std::string *in)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        char buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
        in->append(buf, static_cast<size_t>(n));
    }
}

/// Sends one request on a fresh connection and returns the answer. At thousands
/// of connections a second the kernel now and then drops one that the client
/// already sees as open, so silence is retried; a request that stays unanswered
/// on three connections is a hang, and aborts (a finding like a crash).
std::string exchange(const std::string &request)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = connectToServer();
        if (fd < 0)
            continue;
        std::string answer;
        // A refusal may come before the whole body is sent; the answer counts.
        (void)sendAll(fd, request);
        const bool ended = readAnswer(fd, &answer);
        ::close(fd);
        if (ended)
            return answer;
    }
    std::fprintf(stderr, "server gave no answer to three attempts\n");
    if (const char *dump = std::getenv("ABRINAK_FUZZ_HANG_DUMP"); dump && *dump)
        (void)std::system((std::string("gdb -p ") + std::to_string(::getpid())
                           + " -batch -ex 'thread apply all bt 25' >" + dump + " 2>&1").c_str());
    std::abort();
}

std::string bodyOf(const std::string &answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

json call(const char *method, const std::string &path, const json &body)
{
    const std::string answer = bodyOf(exchange(fuzzrequests::request(method, path, "application/json", body.dump(), ids)));
    json j = json::parse(answer, nullptr, false);
    if (j.is_discarded()) {
        std::fprintf(stderr, "set-up request %s failed: %s\n", path.c_str(), answer.c_str());
        std::abort();
    }
    return j;
}

void startServer()
{
    std::signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/abrinak-fuzz-server.XXXXXX";
    if (!::mkdtemp(tmpl))
        std::abort();
    Options opt;
    opt.data_dir = tmpl;
    opt.otp_code = "123456";
    opt.demo_password = "demo-password";
    opt.max_upload_bytes = 1 << 20;
    opt.threads = 4;
    auto *app = new App(opt);
    create_schema(app->db);
    app->db.watch_changes();
    const DemoAccount demo = prepare_demo_account(*app);
    // As the server's main() sets it up (the connection layer keeps its own limits):
    // a few running workers, more only while others wait.
    auto *srv = new GuardedServer(4, static_cast<size_t>(opt.threads) * 2);
    srv->set_keep_alive_max_count(1000);
    srv->set_tcp_nodelay(true);
    register_auth_routes(*app);
    register_entry_routes(*app);
    register_sharing_routes(*app);
    register_misc_routes(*app);
    register_file_routes(*app, *srv);
    app->install(*srv);
    register_site_routes(*app, *srv);
    port = srv->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        std::abort();
    srv->widen_backlog(512);
    app->base_url = "http://127.0.0.1:" + std::to_string(port);
    std::thread([srv] { srv->listen_after_bind(); }).detach();

    // Signed in as the demo user, with a folder and a file of its own to aim at.
    const json login = call("POST", "auth/login", {{"email", demo.email}, {"password", demo.password}});
    const json &user = login.at("bootstrapData").at("user");
    ids.token = user.at("access_token").get<std::string>();
    ids.user = user.at("id").get<int64_t>();
    ids.folder = call("POST", "folders", {{"name", "fuzz"}, {"parentId", nullptr}}).at("folder").at("id").get<int64_t>();
    const std::string upload = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
                               "Content-Type: text/plain\r\n\r\nhello\r\n--b--\r\n";
    const std::string answer = bodyOf(exchange(fuzzrequests::request("POST", "uploads", "multipart/form-data; boundary=b", upload, ids)));
    ids.file = json::parse(answer).at("fileEntry").at("id").get<int64_t>();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#if ABRINAK_FUZZ_MULTIPART
    const std::string request = fuzzrequests::multipartRequest(data, size, ids);
#else
    const std::string request = fuzzrequests::jsonRequest(data, size, ids);
#endif
    if (!request.empty())
        (void)exchange(request);
    return 0;
}
