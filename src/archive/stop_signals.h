#pragma once
// The writes under way, for the stop signals: their temporary files are removed and the files
// not written are named. Only the file layer registers writes.
#include <string>

namespace quibor {

// A write of `shown` under way through the temporary file `temp` ("" for an in-place write,
// whose journal stays). Gives the slot to end, or -1 when every slot is taken.
int begin_pending_write(const std::string& temp, const std::string& shown);
void end_pending_write(int slot);

// Removes the write from the pending ones when it leaves scope.
class PendingWrite {
 public:
  PendingWrite(const std::string& temp, const std::string& shown) : slot_(begin_pending_write(temp, shown)) {}
  ~PendingWrite() { end_pending_write(slot_); }
  PendingWrite(const PendingWrite&) = delete;
  PendingWrite& operator=(const PendingWrite&) = delete;

 private:
  int slot_;
};

}  // namespace quibor
