// Windows: the watch looks at intervals.
#include <thread>

#include "archive/folder_watch.h"

namespace quibor {

namespace {

class SleepingWake : public FolderWake {
 public:
  void add(const std::string&) override {}
  void sleep(std::chrono::milliseconds timeout) override { std::this_thread::sleep_for(timeout); }
};

}  // namespace

std::unique_ptr<FolderWake> make_folder_wake() {
  return std::make_unique<SleepingWake>();
}

}  // namespace quibor
