// The socket object itself, as the log-file retrieval uses it too: create, listen, accept,
// connect, send and receive, close.
#include <gtest/gtest.h>

#include "client/app/ServerLink.h"

#include <string>
#include <thread>

namespace {

TEST(ServerLink, ListenAcceptConnectSendReceiveClose) {
  CServerLink listener;
  ASSERT_TRUE(listener.Create());
  EXPECT_GT(listener.LocalPort(), 0);
  ASSERT_TRUE(listener.Listen(1));

  CServerLink client;
  ASSERT_TRUE(client.Create());
  bool connected = false;
  std::thread connecting([&] { connected = client.Connect("127.0.0.1", listener.LocalPort()); });
  CServerLink accepted;
  ASSERT_TRUE(listener.Accept(accepted));
  connecting.join();
  ASSERT_TRUE(connected);
  EXPECT_GE(accepted.Socket(), 0);
  // Nothing watches the connected socket until its owner starts the reader.
  EXPECT_FALSE(client.ReaderRunning());
  client.StartReader();
  EXPECT_TRUE(client.ReaderRunning());

  // An object that holds a socket takes no second connection.
  EXPECT_FALSE(listener.Accept(client));

  EXPECT_EQ(client.Send("803,7,1,"), 10);
  char buffer[64] = {};
  std::string received;
  while (received.size() < 10) {
    const int n = accepted.Receive(buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, "803,7,1,||");

  // A receive takes no more than its room.
  EXPECT_EQ(accepted.Send(std::string(5000, 'a')), 5002);
  int total = 0;
  while (total < 5002) {
    char room[CServerLink::kReceiveRoom + 1];
    const int n = client.Receive(room, CServerLink::kReceiveRoom);
    ASSERT_GT(n, 0);
    EXPECT_LE(n, CServerLink::kReceiveRoom);
    total += n;
  }

  accepted.Close();
  EXPECT_EQ(accepted.Socket(), -1);
  EXPECT_EQ(accepted.Send("190"), -1);
  EXPECT_EQ(client.Receive(buffer, sizeof buffer), 0);  // the peer closed
  client.Close();
  EXPECT_EQ(client.Socket(), -1);
  EXPECT_FALSE(client.ReaderRunning());
}

TEST(ServerLink, FailuresKeepTheirErrorNumber) {
  CServerLink link;
  EXPECT_FALSE(link.Connect("127.0.0.1", 63333));  // no socket yet
  EXPECT_NE(link.LastError(), 0);
  EXPECT_FALSE(link.Listen(1));
  char buffer[8];
  EXPECT_EQ(link.Receive(buffer, sizeof buffer), -1);

  ASSERT_TRUE(link.Create());
  EXPECT_FALSE(link.Connect("127.0.0.1", 70000));  // no such port
  EXPECT_FALSE(link.Connect("", 63333));
}

TEST(ServerLink, NotificationsPackTheSerialAndTheResult) {
  for (const int result : {1, 2, -1, 0}) {
    const gw::MParam packed = CServerLink::PackNotification(0xDEADBEEFu, result);
    EXPECT_EQ(CServerLink::NotificationSerial(packed), 0xDEADBEEFu);
    EXPECT_EQ(CServerLink::NotificationResult(packed), result);
  }
  CServerLink a;
  CServerLink b;
  EXPECT_NE(a.Serial(), b.Serial());
}

}  // namespace
