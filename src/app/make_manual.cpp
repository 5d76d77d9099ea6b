// Writes the manual page quibor-spa-editor(1) at build time, from the texts of the editor's --help
// and of its window.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "app/usage.h"
#include "archive/file_io.h"
#include "manual/manual.h"

namespace {

// Copies the usage texts that the editor's help and window share into a ManualText and renders it
// to one string, which main writes to the path in its first argument. The date comes from the
// second argument, so nothing here reads the clock.
std::string manual_page(std::string_view date) {
  using namespace quibor::usage;
  quibor::ManualText text;
  text.program = PROGRAM;
  text.version = version();
  text.date = date;
  text.summary = SUMMARY;
  text.usage = {ARGUMENTS, "--help | --version"};
  text.description = DESCRIPTION;
  text.sections = {{"THE WINDOW", WINDOW}, {"KEYS AND MOUSE", KEYS}, {"THE RIGHT-CLICK MENU", MENU_ITEMS}};
  text.options = OPTIONS;
  text.see_also = {"quibor-spa"};
  return quibor::render_manual(text);
}

}  // namespace

int main(int argc, char** argv) {
  // The program name counts too, so 3 means exactly OUTPUT.1 and DATE. A wrong count returns 2, a
  // failure while rendering or writing returns 1.
  if (argc != 3) {
    std::fputs("usage: make_editor_manual OUTPUT.1 DATE\n", stderr);
    return 2;
  }
  try {
    const std::string page = manual_page(argv[2]);
    quibor::write_whole_file(argv[1], {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_editor_manual: %s\n", e.what());
    return 1;
  }
  return 0;
}
