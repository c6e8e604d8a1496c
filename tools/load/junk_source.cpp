// junk_source: random UDP datagrams at a steady rate to one port of this
// machine, for trying a server under a flood. It runs only inside the
// project's private network namespace (tools/netns-run sets QUORL_NETNS) and
// only sends to 127.0.0.1; it stops by itself after the given seconds.
//   junk_source --port=PORT --rate=PER_SECOND --seconds=SECONDS
// Prints "JUNK sent=N seconds=S rate=R" at the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop = true; }

constexpr long MAX_RATE = 2'000'000;
constexpr long MAX_SECONDS = 3600;
constexpr int BATCH = 64;       // datagrams per sendmmsg call
constexpr int MAX_BYTES = 120;  // ENet's headers are 4 to 48 bytes; junk of about that size

long number_arg(const char* a, const char* key, long fallback) {
  const size_t n = std::strlen(key);
  if (std::strncmp(a, key, n) != 0) return fallback;
  char* end = nullptr;
  const long v = std::strtol(a + n, &end, 10);
  return (end && *end == '\0') ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0, rate = 0, seconds = 0;
  for (int i = 1; i < argc; ++i) {
    port = number_arg(argv[i], "--port=", port);
    rate = number_arg(argv[i], "--rate=", rate);
    seconds = number_arg(argv[i], "--seconds=", seconds);
  }
  if (port < 1 || port > 65535 || rate < 1 || rate > MAX_RATE || seconds < 1 || seconds > MAX_SECONDS) {
    std::fprintf(stderr, "usage: junk_source --port=1..65535 --rate=1..%ld --seconds=1..%ld\n", MAX_RATE, MAX_SECONDS);
    return 2;
  }
  const char* ns = std::getenv("QUORL_NETNS");
  if (!ns || std::string(ns) != "1") {
    std::fprintf(stderr, "junk_source runs only inside tools/netns-run\n");
    return 2;
  }
  // Stopped early, it still says what it sent.
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    std::perror("socket");
    return 1;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  std::vector<uint8_t> bytes(static_cast<size_t>(BATCH) * MAX_BYTES);
  std::vector<iovec> iov(BATCH);
  std::vector<mmsghdr> msgs(BATCH);
  uint64_t x = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(::getpid());
  const auto next = [&x] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  uint64_t sent = 0, paced = 0;
  for (auto now = start; now < end && !g_stop; now = clock::now()) {
    const double t = std::chrono::duration<double>(now - start).count();
    const auto due = static_cast<uint64_t>(t * static_cast<double>(rate));
    if (paced >= due) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const int n = static_cast<int>(std::min<uint64_t>(due - paced, BATCH));
    for (int i = 0; i < n; ++i) {
      uint8_t* b = bytes.data() + static_cast<size_t>(i) * MAX_BYTES;
      for (int j = 0; j < MAX_BYTES; j += 8) {
        const uint64_t r = next();
        std::memcpy(b + j, &r, std::min(8, MAX_BYTES - j));
      }
      iov[static_cast<size_t>(i)] = {b, static_cast<size_t>(1 + next() % MAX_BYTES)};
      msgs[static_cast<size_t>(i)] = {};
      msgs[static_cast<size_t>(i)].msg_hdr.msg_name = &to;
      msgs[static_cast<size_t>(i)].msg_hdr.msg_namelen = sizeof to;
      msgs[static_cast<size_t>(i)].msg_hdr.msg_iov = &iov[static_cast<size_t>(i)];
      msgs[static_cast<size_t>(i)].msg_hdr.msg_iovlen = 1;
    }
    const int got = ::sendmmsg(fd, msgs.data(), static_cast<unsigned>(n), 0);
    // A refused batch is skipped so that the pace holds; it is not counted.
    paced += static_cast<uint64_t>(got > 0 ? got : n);
    if (got > 0) sent += static_cast<uint64_t>(got);
  }
  ::close(fd);
  const double took = std::chrono::duration<double>(clock::now() - start).count();
  std::printf("JUNK sent=%llu seconds=%.1f rate=%.0f\n", static_cast<unsigned long long>(sent), took,
              static_cast<double>(sent) / took);
  return 0;
}
