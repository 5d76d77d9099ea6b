/*
 * Builds one roff string from top to bottom: title line, NAME, SYNOPSIS and DESCRIPTION, then
 * whichever of the later parts have content. The caller's words, apart from the date, pass through
 * escape_line, directly or by way of paragraphs and tagged, while the macros around them are
 * appended raw. A macro counts only at the start of a line, so each piece ends with a newline
 * before the next is added.
 */
#include "manual/manual.h"

#include <algorithm>

namespace quibor {
namespace {

// Text for roff: backslashes and hyphens escaped, a line that would start a request guarded.
std::string escape_line(std::string_view line) {
  std::string out;
  // The zero-width \& prints nothing, so ".TH" in the text still reads as ".TH" but no longer
  // starts a request.
  if (!line.empty() && (line.front() == '.' || line.front() == '\'')) out += "\\&";
  for (const char c : line) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// Paragraphs as filled text: a blank line becomes a paragraph break that keeps the indentation.
std::string paragraphs(std::string_view text) {
  // Trailing newlines go first, since each would otherwise add a .sp after the last paragraph.
  std::string out;
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t start = 0;
  // With "a\n\nb" the lines are "a", "" (written as .sp) and "b"; start then becomes 5, past the
  // size of 4. Empty text still runs once and yields a lone .sp, so render_manual tests
  // exit_status before calling.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    out += line.empty() ? std::string(".sp") : escape_line(line);
    out += '\n';
    start = end + 1;
  }
  return out;
}

// Tagged paragraphs: the tag in bold, its text indented below it.
std::string tagged(std::string_view tag, std::string_view text) {
  return ".TP\n.B " + escape_line(tag) + "\n" + paragraphs(text);
}

}  // namespace

std::string render_manual(const ManualText& t) {
  std::string upper(t.program);
  // Changes ASCII letters only, whatever the locale.
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string page = ".TH " + escape_line(upper) + " 1 \"" + std::string(t.date) + "\" \"" +
                     escape_line(t.program) + " " + escape_line(t.version) + "\" \"User Commands\"\n";
  page += ".SH NAME\n" + escape_line(t.program) + " \\- " + escape_line(t.summary) + "\n";
  page += ".SH SYNOPSIS\n";
  for (const auto& words : t.usage)
    page += ".B " + escape_line(t.program) + "\n" + escape_line(words) + "\n.br\n";
  for (const auto& c : t.commands) {
    page +=
        ".B " + escape_line(t.program) + " " + escape_line(c.name) + "\n" + escape_line(c.usage) + "\n.br\n";
  }
  page += ".SH DESCRIPTION\n" + paragraphs(t.description);
  if (!t.commands.empty()) page += ".SH COMMANDS\n";
  for (const auto& c : t.commands) {
    page += tagged(std::string(c.name) + " " + c.usage, c.help);
    // No-fill mode keeps the line breaks and column alignment of the option list, which filling
    // would run together.
    page += ".sp\n" + escape_line(c.options_heading) + "\n.nf\n";
    for (const auto& line : c.options) page += escape_line(line) + "\n";
    page += ".fi\n";
    if (!c.exit_status.empty()) page += ".sp\n" + paragraphs(c.exit_status);
  }
  for (const auto& section : t.sections) {
    page += ".SH " + escape_line(section.title) + "\n";
    for (const auto& [tag, text] : section.entries) page += tagged(tag, text);
  }
  if (!t.options.empty()) page += ".SH OPTIONS\n";
  for (const auto& [names, what] : t.options) page += tagged(names, what);
  if (!t.exit_status.empty()) page += ".SH EXIT STATUS\n" + paragraphs(t.exit_status);
  for (const auto& c : t.commands) {
    // A command's own status is shown under COMMANDS and again here, headed by its name.
    if (!c.exit_status.empty())
      page += ".PP\n.B " + escape_line(c.name) + "\n.br\n" + paragraphs(c.exit_status);
  }
  if (!t.examples.empty()) page += ".SH EXAMPLES\n";
  for (const auto& example : t.examples) {
    page += ".PP\n" + paragraphs(example.what) + ".PP\n.RS\n.nf\n";
    for (const auto line : example.lines) page += escape_line(line) + "\n";
    page += ".fi\n.RE\n";
  }
  if (!t.see_also.empty()) page += ".SH SEE ALSO\n";
  for (std::size_t i = 0; i < t.see_also.size(); ++i) {
    page += ".BR " + escape_line(t.see_also[i]) + " (1)" + (i + 1 < t.see_also.size() ? "," : "") + "\n";
  }
  return page;
}

}  // namespace quibor
