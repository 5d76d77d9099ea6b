#include "archive/stop_signals.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quibor {
namespace {

// Fixed slots, so the handler touches no allocator: a few writes run at once at most.
constexpr int SLOTS = 16;
constexpr std::size_t NAME_BYTES = 4096;

struct Slot {
  std::atomic<bool> used{false};
  char temp[NAME_BYTES] = {};   // removed on a signal; empty for an in-place write
  char shown[NAME_BYTES] = {};  // the target as the user named it
};

Slot slots[SLOTS];
const char* program_name = "quibor-spa";

void copy_name(char* to, const std::string& from) {
  const std::size_t n = std::min(from.size(), NAME_BYTES - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

void say(const char* text) {
#ifdef _WIN32
  _write(2, text, static_cast<unsigned>(std::strlen(text)));
#else
  [[maybe_unused]] const ssize_t ignored = ::write(2, text, std::strlen(text));
#endif
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifndef _WIN32
    case SIGHUP:
      return "SIGHUP";
    case SIGXFSZ:
      return "SIGXFSZ (the file size limit)";
    case SIGBUS:
      return "SIGBUS";
#endif
    default:
      return "a signal";
  }
}

extern "C" void on_stop_signal(int sig) {
#ifndef _WIN32
  if (sig == SIGBUS) {
    // A mapped file (map_shared_file) made shorter by another program while it was read.
    say(program_name);
    say(": stopped by SIGBUS: a file being read was cut short by another program\n");
  }
#endif
  for (Slot& slot : slots) {
    if (!slot.used.load()) continue;
    say(program_name);
    say(": stopped by ");
    say(signal_name(sig));
    say("; ");
    say(slot.shown);
    if (slot.temp[0] != '\0') {
#ifdef _WIN32
      _unlink(slot.temp);
#else
      ::unlink(slot.temp);
#endif
      say(" was not written\n");
    } else {
      say(" was not written; its journal puts the old bytes back when it is opened next\n");
    }
  }
  // Ended as the signal ends a program, so the shell sees its usual status (130 for SIGINT).
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

int begin_pending_write(const std::string& temp, const std::string& shown) {
  for (int i = 0; i < SLOTS; ++i) {
    bool expected = false;
    if (!slots[i].used.load()) {
      copy_name(slots[i].temp, temp);
      copy_name(slots[i].shown, shown);
      if (slots[i].used.compare_exchange_strong(expected, true)) return i;
    }
  }
  return -1;
}

void end_pending_write(int slot) {
  if (slot >= 0 && slot < SLOTS) slots[slot].used.store(false);
}

void remove_temporaries_on_stop_signals(const char* program) {
  program_name = program;
#ifdef _WIN32
  for (const int sig : {SIGINT, SIGTERM}) std::signal(sig, on_stop_signal);
#else
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGBUS}) {
    sigaddset(&action.sa_mask, sig);
  }
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGBUS}) ::sigaction(sig, &action, nullptr);
#endif
}

}  // namespace quibor
