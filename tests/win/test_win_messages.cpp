// Window handles and posted messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "WinApi.h"

namespace {

// Fixture for the posted-message queue; the platform is initialised once for the whole suite.
class WinMessageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PlatformInitialize(); }
  // Draining the queue first keeps messages posted by an earlier test from reaching this test's
  // handlers.
  void SetUp() override { DispatchPosted(); }  // nothing of an earlier test leaks in
  // Clears the wake hook so that a lambda holding a finished test's locals is not called later.
  void TearDown() override { SetWakeHook(nullptr); }
};

TEST_F(WinMessageTest, MessagesFromSeveralThreadsArriveInOrderPerSender) {
  constexpr int kSenders = 4, kEach = 300;
  std::map<WPARAM, std::vector<LPARAM>> got;  // sender -> sequence numbers
  std::vector<UINT> kinds;
  // Handlers run only on the dispatching thread, so got and kinds are touched by that thread alone
  // and need no lock.
  HWND wnd = AllocateHandle([&](TMessage& m) {
    got[m.WParam].push_back(m.LParam);
    kinds.push_back(m.Msg);
  });
  std::atomic<int> wakes{0};
  // The hook must fire once per successful post, 4 × 300 = 1200 times, which the test checks at
  // the end.
  SetWakeHook([&] { ++wakes; });
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([wnd, s] {
      for (int i = 0; i < kEach; ++i)
        EXPECT_TRUE(PostMessage(wnd, s % 2 ? MM_WIM_DATA : MM_WOM_DONE, static_cast<WPARAM>(s), i));
    });
  std::size_t total = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Dispatches while the senders are still posting, with a 20-second cap so that a lost message
  // fails the test instead of hanging it.
  while (total < static_cast<std::size_t>(kSenders * kEach) && std::chrono::steady_clock::now() < deadline)
    total += static_cast<std::size_t>(DispatchPosted());
  for (auto& t : senders) t.join();
  // A last round after the joins picks up whatever was posted after the loop stopped.
  total += static_cast<std::size_t>(DispatchPosted());
  EXPECT_EQ(total, static_cast<std::size_t>(kSenders * kEach));
  EXPECT_EQ(wakes.load(), kSenders * kEach);
  for (int s = 0; s < kSenders; ++s) {
    const auto& seq = got[static_cast<WPARAM>(s)];
    ASSERT_EQ(seq.size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seq[static_cast<std::size_t>(i)], i) << "sender " << s;
  }
  ReleaseHandle(wnd);
}

TEST_F(WinMessageTest, MessagesForADestroyedWindowAreDropped) {
  std::vector<int> a, b;
  HWND wa = AllocateHandle([&](TMessage& m) { a.push_back(static_cast<int>(m.LParam)); });
  HWND wb = AllocateHandle([&](TMessage& m) {
    b.push_back(static_cast<int>(m.LParam));
    if (m.LParam == 1) ReleaseHandle(wa);  // a handler closes the other window
  });
  PostMessage(wa, WM_USER, 0, 0);
  PostMessage(wb, WM_USER, 0, 1);
  // This message is already queued when wb's handler releases wa, so it is dropped, and
  // DispatchPosted counts only the two that were delivered.
  PostMessage(wa, WM_USER, 0, 2);  // queued before its window went
  EXPECT_EQ(DispatchPosted(), 2);
  EXPECT_EQ(a, std::vector<int>{0});
  EXPECT_EQ(b, std::vector<int>{1});
  EXPECT_FALSE(IsWindowHandle(wa));
  EXPECT_FALSE(PostMessage(wa, WM_USER, 0, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostedPending());
  HWND wc = AllocateHandle([](TMessage&) {});
  // Handle values are not reused, so a stale wa can never reach wc's handler.
  EXPECT_NE(wc, wa) << "a released handle is never given to another window";
  ReleaseHandle(wb);
  ReleaseHandle(wc);
}

TEST_F(WinMessageTest, AHandlerMayReleaseItsOwnWindow) {
  int calls = 0;
  HWND w = nullptr;
  w = AllocateHandle([&](TMessage&) {
    ++calls;
    ReleaseHandle(w);
  });
  PostMessage(w, WM_USER, 0, 0);
  PostMessage(w, WM_USER, 0, 0);
  // The handler releases its window on the first message, so the second message is dropped and
  // only one delivery is counted.
  EXPECT_EQ(DispatchPosted(), 1);
  EXPECT_EQ(calls, 1);
}

// A DispatchPosted nested inside the handler of message 1 delivers messages 2 and 3 before that
// handler resumes, so -1 comes last and the outer round finds nothing left.
TEST_F(WinMessageTest, ALoopOpenedInAHandlerGoesOnWithTheLaterMessages) {
  std::vector<int> order;
  HWND w = AllocateHandle([&](TMessage& m) {
    order.push_back(static_cast<int>(m.LParam));
    if (m.LParam == 1) {
      EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 99));  // no such window
      DispatchPosted();  // a modal loop inside the handler
      order.push_back(-1);
    }
  });
  for (int i = 1; i <= 3; ++i) PostMessage(w, WM_USER, 0, i);
  DispatchPosted();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, -1}));
  ReleaseHandle(w);
}

TEST_F(WinMessageTest, MessagesPostedDuringDispatchWaitForTheNextRound) {
  int count = 0;
  HWND w = nullptr;
  w = AllocateHandle([&](TMessage& m) {
    ++count;
    if (m.LParam < 5) PostMessage(w, WM_USER, 0, m.LParam + 1);  // a handler re-posting itself
  });
  PostMessage(w, WM_USER, 0, 0);
  // Each round delivers only what was queued when the round began, so the chain 0..5 takes six
  // rounds in all.
  EXPECT_EQ(DispatchPosted(), 1) << "one round must end even if handlers keep posting";
  while (DispatchPosted() > 0) {
  }
  EXPECT_EQ(count, 6);
  ReleaseHandle(w);
}

TEST_F(WinMessageTest, DispatchOffTheUserInterfaceThreadDoesNothing) {
  int calls = 0;
  HWND w = AllocateHandle([&](TMessage&) { ++calls; });
  PostMessage(w, MM_WOM_DONE, 7, 8);
  int fromWorker = -1;
  // Called on another thread, DispatchPosted returns 0 and leaves the message queued.
  std::thread([&] { fromWorker = DispatchPosted(); }).join();
  EXPECT_EQ(fromWorker, 0);
  EXPECT_EQ(calls, 0);
  TMessage seen{};
  // Releasing w drops its pending message, so the fresh window sees only its own post, with Msg,
  // WParam and LParam unchanged.
  ReleaseHandle(w);
  HWND w2 = AllocateHandle([&](TMessage& m) { seen = m; });
  PostMessage(w2, MM_WOM_DONE, 7, 8);
  DispatchPosted();
  EXPECT_EQ(seen.Msg, MM_WOM_DONE);
  EXPECT_EQ(seen.WParam, 7u);
  EXPECT_EQ(seen.LParam, 8);
  ReleaseHandle(w2);
}

}  // namespace
