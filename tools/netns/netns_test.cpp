// From C++: a topology built with the shell helper, and threads that act as its hosts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "nimbra/netns.h"

namespace {

sockaddr_in endpoint(const char* ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

// Sends one datagram from a to b through the delaying router and back, then checks the address b
// saw and the round trip.
TEST(Netns, ThreadsActAsHostsOfAnImpairedPair) {
  std::string out;
  ASSERT_TRUE(nimbra::netns::build(
      "topo_impaired_pair a b r\n"
      "topo_impair r \"$TOPO_R_IF_A\" \"$TOPO_R_IF_B\" --delay 5ms", &out)) << out;

  // b's socket is opened inside b; the thread may leave, the socket stays b's.
  int server = -1;
  {
    nimbra::netns::Enter in("b");
    ASSERT_TRUE(in.ok());
    server = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = endpoint("10.0.2.2", 7000);
    // Bound before either thread starts, so the ping cannot arrive ahead of the socket.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  }
  std::string seen_from;
  std::thread echo([&] {
    char buf[64];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // Five seconds at most: if the ping is lost, the thread returns and the join() below does not
    // hang.
    timeval tv{5, 0};
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = recvfrom(server, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) return;
    char ip[INET_ADDRSTRLEN];
    // Written by this thread and read by the test only after join(), so no lock is needed.
    seen_from = inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    sendto(server, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
  });

  // Stays -1 when no echo comes back or the namespace cannot be entered, so the check at the end
  // fails.
  double rtt_ms = -1;
  nimbra::netns::thread_in("a", [&] {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    timeval tv{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in to = endpoint("10.0.2.2", 7000);
    const auto t0 = std::chrono::steady_clock::now();
    // The socket is not bound, so the kernel picks the source address from a's route; b should see
    // that address.
    sendto(s, "ping", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    char buf[64];
    if (recv(s, buf, sizeof buf, 0) == 4)
      rtt_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    close(s);
  }).join();
  echo.join();
  close(server);

  EXPECT_EQ(seen_from, "10.0.1.2");  // the real address: the router does not rewrite it
  // The 5 ms delay applies in each direction, so 2 * 5 = 10 ms is the least possible. There is no
  // upper bound, since a busy machine can add any amount.
  EXPECT_GE(rtt_ms, 10.0);
}

// Covers both ways to fail: a namespace that does not exist, and a script that ends with an error.
TEST(Netns, AMissingNamespaceIsNotEntered) {
  nimbra::netns::Enter in("no-such-namespace");
  EXPECT_FALSE(in.ok());
  std::string out;
  EXPECT_FALSE(nimbra::netns::build("topo_link x y 10.5.0.0/23", &out));
  // Also shows that the script's own error text reaches the caller through out.
  EXPECT_NE(out.find("subnet must be"), std::string::npos) << out;
}

}  // namespace
