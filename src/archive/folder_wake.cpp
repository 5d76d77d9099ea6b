// Linux wakes a watch through inotify; other systems (Windows among them) look at intervals.
#include <thread>

#include "archive/folder_watch.h"

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace quibor {

namespace {

class SleepingWake : public FolderWake {
 public:
  void add(const std::string&) override {}
  void sleep(std::chrono::milliseconds timeout) override { std::this_thread::sleep_for(timeout); }
};

#ifdef __linux__
class InotifyWake : public FolderWake {
 public:
  explicit InotifyWake(int fd) : fd_(fd) {}
  ~InotifyWake() override { close(fd_); }
  InotifyWake(const InotifyWake&) = delete;
  InotifyWake& operator=(const InotifyWake&) = delete;

  void add(const std::string& folder) override {
    // A folder we may not watch (the system's limit reached) is still looked at in time.
    inotify_add_watch(fd_, folder.c_str(),
                      IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_DELETE | IN_ATTRIB);
  }
  void sleep(std::chrono::milliseconds timeout) override {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
    char events[4096];
    while (read(fd_, events, sizeof events) > 0) {
    }
  }

 private:
  int fd_;
};
#endif

}  // namespace

std::unique_ptr<FolderWake> make_folder_wake() {
#ifdef __linux__
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd >= 0) return std::make_unique<InotifyWake>(fd);
#endif
  return std::make_unique<SleepingWake>();
}

}  // namespace quibor
