/*
 * Relays TCP connections from a loopback port to a server, delivering bytes in both directions
 * only after a fixed delay. The constructor opens the listener and starts an accepting thread,
 * which pairs each client with a server connection of its own and starts two relay threads, one
 * per direction. The socket and thread lists belong to the accepting thread until the destructor
 * has joined it; the mutex covers the moment when both may touch the sockets.
 */
#include "DelayRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Turns off Nagle's algorithm, so small writes are not held back and the added wait stays close to
// the configured delay.
void noDelay(int socket)
{
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Tries the resolved addresses in turn and returns the first socket that connects, or -1; the
// caller must close it.
int connectTo(const std::string& host, int port)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int socket = -1;
    for (addrinfo* a = found; a && socket < 0; a = a->ai_next) {
        socket = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (socket >= 0 && ::connect(socket, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(socket);
            // Back to -1, so the loop goes on to the next address.
            socket = -1;
        }
    }
    ::freeaddrinfo(found);
    if (socket >= 0)
        noDelay(socket);
    return socket;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the process.
bool writeAll(int socket, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

DelayRelay::DelayRelay(std::string serverHost, int serverPort, std::chrono::microseconds delay)
    : serverHost_(std::move(serverHost))
    , serverPort_(serverPort)
    , delay_(delay)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one; getsockname then reads it back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("the relay cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptClients(); });
}

DelayRelay::~DelayRelay()
{
    // Set before the shutdown that wakes accept, so the accepting thread finds it set and ends.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    {
        const std::lock_guard lock(mutex_);
        for (int socket : sockets_)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Sockets are closed only after the joins, or a relay thread could use a descriptor number
    // already given to another socket.
    for (std::thread& t : threads_)
        t.join();
    for (int socket : sockets_)
        ::close(socket);
}

void DelayRelay::acceptClients()
{
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        noDelay(client);
        const int server = connectTo(serverHost_, serverPort_);
        const std::lock_guard lock(mutex_);
        // Checked under the lock: a pair added after the destructor's shutdown pass would never be
        // woken, and its join could hang.
        if (server < 0 || stopping_) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        sockets_.push_back(client);
        sockets_.push_back(server);
        threads_.emplace_back([this, client, server] { relay(client, server); });
        threads_.emplace_back([this, client, server] { relay(server, client); });
    }
}

// One direction: what arrives from `from` is written to `to` once it is `delay_` old, in order.
void DelayRelay::relay(int from, int to)
{
    struct Chunk {
        Clock::time_point due;
        std::vector<char> bytes;
    };
    // Each chunk has its own due time, so waits overlap: with a 5 ms delay, chunks read at 0 and 2
    // ms leave at 5 and 7 ms.
    std::deque<Chunk> held;
    bool ended = false;
    std::vector<char> buffer(64 * 1024);
    while (!(ended && held.empty())) {
        timespec wait {};
        timespec* timeout = nullptr;
        if (!held.empty()) {
            // An overdue chunk gives zero, not a negative timeout, which ppoll would reject.
            const auto left = std::max(Clock::duration::zero(), held.front().due - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = static_cast<time_t>(ns / 1000000000);
            wait.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout = &wait;
        }
        // After the end of input, poll ignores the -1 and merely sleeps until the next chunk is
        // due.
        pollfd poll { ended ? -1 : from, POLLIN, 0 };
        if (::ppoll(&poll, 1, timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (!ended && (poll.revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            if (n > 0)
                held.push_back(Chunk { Clock::now() + delay_, std::vector<char>(buffer.begin(), buffer.begin() + n) });
            else if (n == 0 || errno != EINTR)
                ended = true;
        }
        while (!held.empty() && held.front().due <= Clock::now()) {
            if (!writeAll(to, held.front().bytes.data(), held.front().bytes.size()))
                return;
            held.pop_front();
        }
    }
    ::shutdown(to, SHUT_WR);
}

} // namespace bench
