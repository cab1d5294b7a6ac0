#pragma once

// Runs test code in a forked child, so that limits and a dropped user stay out of the test
// process. Root ignores permission bits; dropping to nobody gives a real user they bind.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace corvane::test {

inline constexpr uid_t kNobody = 65534;

// The child's exit code from `body`, or -1 when it did not exit normally. With
// `asNobody`, a root test process drops to uid/gid 65534 first; others stay who they are.
inline int RunInChild(const std::function<int()>& body, bool asNobody) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (asNobody && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0)
        ::_exit(100);
    }
    int code = 101;
    try {
      code = body();
    } catch (...) {
      code = 102;
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

}  // namespace corvane::test
