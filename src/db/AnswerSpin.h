#pragma once

#include <chrono>

namespace db {

/// How long a backend checks for a statement's answer before it lets its client library sleep
/// on the socket.
inline constexpr std::chrono::microseconds kAnswerSpin { 300 };

/// Waits up to `budget` for bytes to read on `socket`, checking without sleeping (yielding the
/// processor between checks). A thread that sleeps on the socket and is woken by a quick answer
/// loses tens of microseconds to the wake-up on a virtual machine, a good share of a short
/// statement's round trip; a script of many such statements feels it. Returns whether bytes
/// came (or the socket failed); either way the caller then reads as it would have, blocking
/// when nothing came.
bool spinUntilReadable(int socket, std::chrono::microseconds budget = kAnswerSpin);

} // namespace db
