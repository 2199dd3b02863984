// child.h - running part of a test in a child process with a deadline,
// for calls that could block for ever or that change what the whole
// process has (limits, users, mounts).
#ifndef VURI_TESTS_CHILD_H
#define VURI_TESTS_CHILD_H

#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vuri_test {

// Runs body in a child process; the child's exit status, or -1 when it
// was still running after the deadline (it is then killed), -2 when no
// child could be made, -3 when the child died.
inline int InChild(const std::function<int()> &body, int seconds = 20) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  if (pid < 0) return -2;
  for (int waited = 0; waited < seconds * 100; waited++) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace vuri_test

#endif  // VURI_TESTS_CHILD_H
