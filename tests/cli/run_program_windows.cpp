// run_program on Windows: CreateProcessW with the arguments quoted as CommandLineToArgvW reads
// them, both streams read on threads of their own so that neither pipe fills up.
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "archive/windows_text.h"
#include "cli/run_program.h"

namespace quibor::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// One argument as the C runtime's parser reads it back.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument needs the quotes too: without them it would leave just a space on the
  // command line and vanish from the child's list.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A run of backslashes is held back until the next character is known. Before a quote the run
    // is doubled and one more escapes the quote, so a\"b is written a\\\"b; before anything else
    // the run goes out as it is.
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// Returns when ReadFile fails, as it does once the last write handle of the pipe is closed and the
// pipe is drained.
void read_all(HANDLE from, std::string& into) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  if (options.stderr_terminal) throw std::runtime_error("no terminal for standard error on Windows");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  check(CreatePipe(&out_read, &out_write, &inherit, 0) && CreatePipe(&err_read, &err_write, &inherit, 0),
        "CreatePipe");
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  const std::wstring in_path = options.stdin_path ? wide_from_utf8(*options.stdin_path) : L"NUL";
  HANDLE in = CreateFileW(in_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out_file = INVALID_HANDLE_VALUE;
  if (options.stdout_path) {
    out_file = CreateFileW(wide_from_utf8(*options.stdout_path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS, 0, nullptr);
    check(out_file != INVALID_HANDLE_VALUE, "open the standard output file");
  }

  wchar_t full[MAX_PATH * 4];
  const std::wstring wide_program = wide_from_utf8(program);
  const DWORD got = GetFullPathNameW(wide_program.c_str(), MAX_PATH * 4, full, nullptr);
  // The length is 0 on failure and the needed size when the buffer is too small; both fall back to
  // the path as given.
  const std::wstring path = got > 0 && got < MAX_PATH * 4 ? std::wstring(full, got) : wide_program;
  std::wstring line = quoted(path);
  for (const auto& arg : args) line += L" " + quoted(wide_from_utf8(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  // With a redirected output the child gets no pipe for it, so run.out stays empty.
  startup.hStdOutput = options.stdout_path ? out_file : out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                      nullptr, nullptr, &startup, &process);
  // This process has to give up its own write ends before reading: while they are open, read_all
  // would wait for more data even after the child has ended.
  CloseHandle(out_write);
  CloseHandle(err_write);
  CloseHandle(in);
  if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
  check(started != 0, "CreateProcessW");

  ProgramRun run;
  std::thread out_reader(read_all, out_read, std::ref(run.out));
  read_all(err_read, run.err);
  // The reader thread writes into run.out by reference, so it must finish before run is returned.
  out_reader.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  // The unsigned code is taken as signed: 0xC0000005, an access violation, arrives as -1073741819.
  run.exit_code = static_cast<int>(code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(out_read);
  CloseHandle(err_read);
  return run;
}

}  // namespace quibor::testing
