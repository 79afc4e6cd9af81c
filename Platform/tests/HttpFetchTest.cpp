// Tests of HttpFetch against a local server: reading a small document and failing on what it should not.
#include "Platform/HttpFetch.h"

#include <atomic>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BrantleCore/WordsDesktop.h"

using namespace platform;

namespace
{

// A web server on the loopback address that answers each path with a fixed reply, until it is destroyed.
class LocalServer
{
public:
    // Binding with port zero lets the kernel pick a free port, which getsockname reads back. The
    // serving thread starts last, once m_port is known.
    explicit LocalServer(std::map<std::string, std::string> replies)
        : m_replies(std::move(replies))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_socket, 8);
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            serve();
        });
    }
    // The serving loop sees m_stop within its 50 ms poll. The socket closes only after the join,
    // so serve never polls a closed descriptor.
    ~LocalServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }

    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    // Serves one request per connection. It reads until the blank line that ends the headers,
    // ignoring any body, and takes the path between the first two spaces: "GET /feed HTTP/1.1"
    // gives "/feed". Unknown paths get an empty 404.
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int client = ::accept(m_socket, nullptr, nullptr);
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto count = ::read(client, buffer, sizeof(buffer));
                if (count <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(count));
            }
            const auto start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            const auto found = m_replies.find(path);
            const std::string reply =
                found != m_replies.end() ? found->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            std::size_t sent = 0;
            while (sent < reply.size()) {
                // send may write only part of the reply, so it loops. MSG_NOSIGNAL turns a client
                // that has gone into an error, not SIGPIPE.
                const auto count = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(count);
            }
            ::close(client);
        }
    }

    std::map<std::string, std::string> m_replies;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string ok(const std::string &body)
{
    // Content-Length matches the body, so ok("<rss/>") says 6. Connection: close tells the client
    // that no second request follows.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// the most a feed may hold
constexpr std::size_t mebibyte = 1024 * 1024;

} // namespace

TEST(HttpFetch, ReadsASmallDocument)
{
    // Exactly a mebibyte, the cap itself, must still be read whole. /moved checks that a 302 to
    // /feed is followed.
    const std::string full(mebibyte, 'x');
    LocalServer server({{"/feed", ok("<rss/>")},
        {"/moved", "HTTP/1.1 302 Found\r\nLocation: /feed\r\nContent-Length: 0\r\n\r\n"},
        {"/full", ok(full)}});
    // the local server has no certificate: it speaks plain http
    HttpFetch::Limits local;
    // Without clearText, plain http would be refused, as the last case of the next test shows.
    local.clearText = true;
    const std::pair<const char *, std::string> cases[] = {{"/feed", "<rss/>"}, {"/moved", "<rss/>"}, {"/full", full}};
    for (const auto &[path, expected] : cases) {
        SCOPED_TRACE(path);
        const auto body = HttpFetch::get(server.url(path), "test", local);
        ASSERT_TRUE(body) << body.describe();
        EXPECT_EQ(*body, expected);
    }
}

TEST(HttpFetch, FailsInsteadOfReturningWhatItShouldNot)
{
    // /big is one byte over the cap. /to-file redirects to a local file. /error returns a body
    // with its 500, which must not be returned as the document.
    LocalServer server({
        {"/feed", ok("<rss/>")},
        // one byte over the cap of a feed
        {"/big", ok(std::string(mebibyte + 1, 'x'))},
        {"/to-file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n"},
        {"/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops"},
    });
    struct Case {
        const char *label;
        std::string url;
        // as every live fetch is: https alone
        bool live = false;
        // what a notice shows: the program's own words, never the network library's
        std::string said;
    };
    const std::vector<Case> cases{
        {"missing page", server.url("/nothing"), false, brantle::Words::fetchStatus(server.url("/nothing"), 404)},
        {"server error", server.url("/error"), false, brantle::Words::fetchStatus(server.url("/error"), 500)},
        {"redirect to a local file",
            server.url("/to-file"),
            false,
            brantle::Words::fetchFailed(server.url("/to-file"))},
        {"local file", "file:///etc/hostname", false, brantle::Words::fetchFailed("file:///etc/hostname")},
        {"other protocol", "ftp://127.0.0.1/feed", false, brantle::Words::fetchFailed("ftp://127.0.0.1/feed")},
        {"too large", server.url("/big"), false, brantle::Words::fetchTooLarge(server.url("/big"))},
        {"plain http", server.url("/feed"), true, brantle::Words::fetchFailed(server.url("/feed"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        HttpFetch::Limits limits;
        // Every case but "plain http" allows clear text, so only that case depends on the
        // https-only rule, and the others fail for their own reasons.
        limits.clearText = !c.live;
        const auto body = HttpFetch::get(c.url, "test", limits);
        ASSERT_FALSE(body);
        // Each failure must describe itself in the program's own words from brantle::Words and be
        // of platform kind.
        EXPECT_EQ(body.error().describe(), c.said);
        EXPECT_EQ(body.error().kind(), gantrix::ErrorKind::platform);
    }
}
