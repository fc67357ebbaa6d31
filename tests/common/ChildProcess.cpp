/*
 * Starts the test binary again as a child that runs a single test, and gives that child a one-way
 * pipe back to the parent. It also implements the FIFO watchdog thread. The parent creates the
 * pipe, passes the write end's number in ZQ_KILL_PIPE and keeps the read end; the child finds that
 * number with ChildPipe and writes bytes with TellParent. The watchdog thread polls its stop flag
 * until the deadline, then keeps opening each FIFO for writing until the destructor sets the flag
 * and joins.
 */
#include "common/ChildProcess.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

pid_t SpawnTestChild(const char* testName, const QList<QByteArray>& env, int& readFd) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const QByteArray pipeVar = "ZQ_KILL_PIPE=" + QByteArray::number(fds[1]);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const QByteArray& v : env) envp.push_back(const_cast<char*>(v.constData()));
  envp.push_back(const_cast<char*>(pipeVar.constData()));
  envp.push_back(nullptr);
  const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
  QByteArray filter = QByteArray("--gtest_filter=") + testName;
  char* argv[] = {const_cast<char*>(self.constData()), filter.data(), nullptr};
  pid_t child = 0;
  const bool started = ::posix_spawn(&child, self.constData(), nullptr, nullptr, argv, envp.data()) == 0;
  ::close(fds[1]);
  if (!started) {
    ::close(fds[0]);
    return -1;
  }
  readFd = fds[0];
  return child;
}

int ChildPipe() {
  const char* pipe = std::getenv("ZQ_KILL_PIPE");
  return pipe ? std::atoi(pipe) : -1;
}

void TellParent(char c) {
  // A failed write ends the child at once with status 3, skipping exit handlers.
  if (::write(ChildPipe(), &c, 1) != 1) std::_Exit(3);
}

TFifoWatchdog::TFifoWatchdog(const QStringList& fifos, std::chrono::milliseconds deadline) {
  std::vector<QByteArray> names;
  for (const QString& f : fifos) names.push_back(QFile::encodeName(f));
  FThread = std::thread([this, names, deadline] {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!FDone && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Past the deadline the opens repeat every 20 ms until the destructor stops the thread,
    // because a single open can come before a reader blocks.
    while (!FDone) {
      FExpired = true;
      // A writer that comes and goes: a reader blocked in open() or read() gets its end of file.
      for (const QByteArray& n : names) {
        const int fd = ::open(n.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

TFifoWatchdog::~TFifoWatchdog() {
  FDone = true;
  FThread.join();
}
