#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

/// A TCP relay on loopback that holds every byte for a fixed time in each direction before it
/// passes it on: a network with that latency between the clients that connect to port() and
/// the server behind it. Bandwidth is not limited.
class DelayRelay {
public:
    /// Listens on a free loopback port; throws std::runtime_error when it cannot.
    DelayRelay(std::string serverHost, int serverPort, std::chrono::microseconds delay);
    /// Stops listening and ends every connection.
    ~DelayRelay();
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    int port() const { return port_; }

private:
    void acceptClients();
    void relay(int from, int to);

    std::string serverHost_;
    int serverPort_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ { false };
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace bench
