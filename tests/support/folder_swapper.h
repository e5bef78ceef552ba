// A process outside the platform that swaps a folder of the machine root
// with a host link to a folder elsewhere, for tests that check every file
// call acts in the folder the stand-in found.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace zwin_test {

// Swaps `folder` with a link beside it to `target` and back, 20 to 50 us
// apart, in a child that makes no platform call, until stopped.
class FolderSwapper {
 public:
  FolderSwapper(const std::string& folder, const std::string& target) : folder_(folder), link_(folder + ".swap") {
    ::unlink(link_.c_str());
    if (::symlink(target.c_str(), link_.c_str()) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    unsigned seed = static_cast<unsigned>(::getpid());
    const pid_t parent = ::getppid();
    for (long n = 0; n < 200000 && ::getppid() == parent; ++n) {
      ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
      Pause(&seed);
      ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
      Pause(&seed);
    }
    ::_exit(0);
  }
  ~FolderSwapper() { Stop(); }

  bool running() const { return pid_ > 0; }

  // Stops the child and puts the folder back where it stood.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    struct stat st;
    if (::lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    ::unlink(link_.c_str());
  }

 private:
  static void Pause(unsigned* seed) {
    struct timespec t = {0, (20 + static_cast<long>(rand_r(seed) % 31)) * 1000};
    ::nanosleep(&t, nullptr);
  }
  std::string folder_, link_;
  pid_t pid_ = -1;
};

}  // namespace zwin_test
