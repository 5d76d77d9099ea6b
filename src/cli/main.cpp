#include <cstdio>
#include <string>
#include <vector>

#include "archive/file_io.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/intake.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it builds on
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "archive/windows_text.h"
#endif

namespace {

#ifdef _WIN32
// The arguments as UTF-16, which holds every name; the char* ones are in the local code page.
std::vector<std::string> command_line(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(quibor::utf8_from_wide(wide[i]));
  LocalFree(wide);
  return args;
}

// UTF-8 on the console, and bytes to "-" as they are (no CR before each LF). The progress bar
// needs the console to read its escape sequences; without them it is left out.
bool prepare_console() {
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || !GetConsoleMode(err, &mode)) return false;
  return SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
std::vector<std::string> command_line(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

bool prepare_console() {
  return quibor::cli::is_terminal(stderr);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace quibor::cli;
  quibor::remove_temporaries_on_stop_signals("quibor-spa");
  Console console(stdout, stderr, prepare_console());
  int status = EXIT_REFUSED;
  try {
    std::vector<std::string> args = command_line(argc, argv);
    if (program_expands_wildcards()) args = expand_wildcards(args);
    status = run(read_response_files(args), console);
  } catch (const std::bad_alloc&) {
    std::fputs("quibor-spa: out of memory\n", stderr);
  } catch (const std::exception& e) {
    // A response file that cannot be read; run() catches everything itself.
    console.err_line(std::string("quibor-spa: ") + e.what());
  }
  // A listing cut short by a full disk must not pass for a complete one.
  if (console.output_failed()) {
    std::fputs("quibor-spa: cannot write to standard output\n", stderr);
    if (status == EXIT_DONE) status = EXIT_REFUSED;
  }
  return status;
}
