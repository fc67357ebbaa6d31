// Faults that tests bring about from outside: a test program started again as a child to run
// one test until it is killed, a file size limit standing in for a full disk, and a deadline
// for code that might block on a FIFO.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>
#include <thread>

#include <gtest/gtest.h>

// Starts this test program again to run only the test `testName` ("Suite.Test"), with the
// variables `env` ("NAME=value") and ZQ_KILL_PIPE (the write end of a pipe) added to its
// environment; returns the child and the pipe's read end, or -1 when it could not be started.
pid_t SpawnTestChild(const char* testName, const QList<QByteArray>& env, int& readFd);
// The write end of the pipe in a child started by SpawnTestChild; -1 in an ordinary run.
int ChildPipe();
// Writes one byte to the parent through ChildPipe(); ends the child when the parent is gone.
void TellParent(char c);

// Runs fn with writes limited to `limit` bytes per file, as a full disk would (for root too).
template <typename F>
void WithFileSizeLimit(rlim_t limit, F&& fn) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = limit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  fn();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
}

// A deadline for code that must not block on the FIFOs named: once it has passed, the watchdog
// opens them for writing again and again, which releases a reader blocked on one, so that a
// regression fails the test (Expired()) instead of hanging it.
class TFifoWatchdog {
public:
  TFifoWatchdog(const QStringList& fifos, std::chrono::milliseconds deadline);
  ~TFifoWatchdog();  // stops the watchdog
  bool Expired() const { return FExpired; }

private:
  std::atomic<bool> FDone{false};
  std::atomic<bool> FExpired{false};
  std::thread FThread;
};
