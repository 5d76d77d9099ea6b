/*
 * Reads and writes colour palettes in four file formats. Reading goes by content alone: a file
 * without a zero byte is split into trimmed, numbered lines and tried as GIMP, JASC-PAL and hex
 * text in turn, and whatever those leave open is taken as a binary colour table if its size fits.
 * Once a first line names a text format, any later error in that file is final and thrown as a
 * Failure with the line number where one applies. Writing is a single switch over the format that
 * builds the whole file in memory.
 */
#include "exchange/palette_files.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "codec/rgb555.h"

namespace quibor {
namespace {

constexpr std::string_view GPL_MAGIC = "GIMP Palette";
constexpr std::string_view JASC_MAGIC = "JASC-PAL";
constexpr std::string_view JASC_VERSION = "0100";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::size_t ACT_TABLE_BYTES = 3 * ACT_MAX_COLORS;
// The four bytes after the 768 of colours are two 16-bit numbers, high byte first: the colour
// count, then the index of the clear slot.
constexpr std::size_t ACT_COUNTED_BYTES = ACT_TABLE_BYTES + 4;
// GIMP shows this many swatches a row; any value is valid.
constexpr int GPL_COLUMNS = 16;

// Stripping "\r" here is what lets files with CRLF line ends compare equal to the magic strings.
// The result is a view into the argument, empty when there is nothing but blanks.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The text is a view into the string given to lines_of, so that string must outlive every Line.
struct Line {
  std::size_t number = 0;  // 1-based, as an editor shows it
  std::string_view text;   // trimmed
};

// The lines of a text file, trimmed; a UTF-8 byte order mark is skipped.
std::vector<Line> lines_of(std::string_view text) {
  if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
  std::vector<Line> lines;
  std::size_t number = 1;
  // Blank lines are kept so that the numbers stay true, but a final newline adds no empty line:
  // "a\nb\n" gives two lines.
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back({number++, trim(text.substr(0, end))});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t SHOWN = 40;
  std::string out(text.substr(0, SHOWN));
  for (char& c : out) {
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
    // turn into '?' too.
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return "'" + out + (text.size() > SHOWN ? "...'" : "'");
}

// Leading whitespace-separated decimal numbers of a line, at most `max` of them.
std::vector<long> leading_numbers(std::string_view text, std::size_t max) {
  std::vector<long> out;
  while (out.size() < max) {
    text = trim(text);
    std::size_t n = 0;
    while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9') ++n;
    if (n == 0 || (n < text.size() && text[n] != ' ' && text[n] != '\t')) break;
    out.push_back(std::stol(std::string(text.substr(0, n))));
    text.remove_prefix(n);
  }
  return out;
}

// "r g b" with each 0..255, followed by nothing or (when `name_allowed`) a name.
std::optional<RgbTriple> decimal_color(std::string_view text, bool name_allowed,
                                       std::size_t extra_numbers = 0) {
  const auto numbers = leading_numbers(text, 3 + extra_numbers);
  if (numbers.size() < 3) return std::nullopt;
  if (!name_allowed) {
    // The numbers must be the whole line.
    std::size_t count = 0;
    // Counts all the words and compares with the numbers found. With one extra number allowed, "1
    // 2 3 255" has four of each and passes, while "1 2 3 red" has four words but three numbers and
    // "1 2 3 4 5" has five words but four numbers, so both fail.
    std::string_view rest = trim(text);
    while (!rest.empty()) {
      const auto gap = rest.find_first_of(" \t");
      ++count;
      rest = gap == std::string_view::npos ? std::string_view{} : trim(rest.substr(gap));
    }
    if (count != numbers.size()) return std::nullopt;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // No lower check is needed, as leading_numbers takes no sign.
    if (numbers[i] > 255) return std::nullopt;
  }
  return RgbTriple{static_cast<std::uint8_t>(numbers[0]), static_cast<std::uint8_t>(numbers[1]),
                   static_cast<std::uint8_t>(numbers[2])};
}

PaletteRgb read_gpl(const std::vector<Line>& lines) {
  PaletteRgb colors;
  // Starts at 1 because the caller has already matched the magic on the first line.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view t = lines[i].text;
    if (t.empty() || t.front() == '#' || t.starts_with("Name:") || t.starts_with("Columns:")) continue;
    const auto c = decimal_color(t, true);
    if (!c) {
      throw Failure("Line " + std::to_string(lines[i].number) +
                    " of the GIMP palette is not a colour (three numbers from 0 to 255): " + quoted(t));
    }
    colors.push_back(*c);
  }
  if (colors.empty()) throw Failure("The GIMP palette holds no colour.");
  return colors;
}

PaletteRgb read_jasc(const std::vector<Line>& lines) {
  if (lines.size() < 3 || lines[1].text != JASC_VERSION) {
    throw Failure("The JASC-PAL file lacks its version line \"0100\" on line 2.");
  }
  const auto count = leading_numbers(lines[2].text, 1);
  if (count.size() != 1 || trim(lines[2].text).size() > 9 || count[0] == 0) {
    throw Failure("Line 3 of the JASC-PAL file should give the number of colours: " + quoted(lines[2].text));
  }
  PaletteRgb colors;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].text.empty()) continue;
    // Some writers add a fourth number, the alpha; it plays no part in a DS palette.
    const auto c = decimal_color(lines[i].text, false, 1);
    if (!c) {
      throw Failure(
          "Line " + std::to_string(lines[i].number) +
          " of the JASC-PAL file is not a colour (three numbers from 0 to 255): " + quoted(lines[i].text));
    }
    colors.push_back(*c);
  }
  // A count of zero was refused above, so a match also means that there is at least one colour.
  if (colors.size() != static_cast<std::size_t>(count[0])) {
    throw Failure("The JASC-PAL file says it holds " + std::to_string(count[0]) + " colours but has " +
                  std::to_string(colors.size()) + ".");
  }
  return colors;
}

// "# made by hand", "; fire": a line for people. "#FF8400" is a colour.
bool comment_line(std::string_view text) {
  return text.starts_with(';') || text == "#" || text.starts_with("# ") || text.starts_with("#\t");
}

// Nothing when the first line that is neither blank nor a comment is no colour (the file is some
// other format).
std::optional<PaletteRgb> read_hex(const std::vector<Line>& lines, std::string& error) {
  PaletteRgb colors;
  for (const Line& line : lines) {
    if (line.text.empty() || comment_line(line.text)) continue;
    const auto c = parse_color_text(line.text);
    if (!c) {
      if (colors.empty()) return std::nullopt;
      error = "Line " + std::to_string(line.number) +
              " of the palette file is not a colour (#RRGGBB): " + quoted(line.text);
      return std::nullopt;
    }
    colors.push_back(*c);
  }
  if (colors.empty()) return std::nullopt;
  return colors;
}

// The size must already be known to be 768 or 772 bytes. The short form stores no count and so
// always gives 256 colours; in the long form, count bytes 0x00 0x10 give 16 and the unused slots
// are dropped.
PaletteRgb read_act(ByteView bytes) {
  std::size_t count = ACT_MAX_COLORS;
  if (bytes.size() == ACT_COUNTED_BYTES) {
    count = static_cast<std::size_t>(bytes[ACT_TABLE_BYTES] << 8 | bytes[ACT_TABLE_BYTES + 1]);
    if (count == 0 || count > ACT_MAX_COLORS) {
      throw Failure("The colour table says it holds " + std::to_string(count) +
                    " colours; a table holds 1 to 256.");
    }
  }
  PaletteRgb colors(count);
  for (std::size_t i = 0; i < count; ++i) colors[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return colors;
}

std::string text_of(ByteView bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// `pattern` must take exactly three unsigned values; each is at most 255, so both patterns used
// here fit the buffer easily.
std::string decimal_triple(RgbTriple c, const char* pattern) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, pattern, unsigned{c.r}, unsigned{c.g}, unsigned{c.b});
  return buffer;
}

}  // namespace

std::optional<PaletteFileFormat> palette_file_format_named(std::string_view name) {
  if (name == "hex") return PaletteFileFormat::hex;
  if (name == "gpl") return PaletteFileFormat::gpl;
  if (name == "pal") return PaletteFileFormat::pal;
  if (name == "act") return PaletteFileFormat::act;
  return std::nullopt;
}

// `title` is used by the GIMP format alone and `transparent` by the ACT format alone.
Bytes write_palette_file(const PaletteRgb& colors, PaletteFileFormat format, std::string_view title,
                         std::optional<std::size_t> transparent) {
  Bytes out;
  switch (format) {
    case PaletteFileFormat::hex:
      for (const RgbTriple& c : colors) append(out, color_text(c) + "\n");
      break;
    case PaletteFileFormat::gpl:
      append(out, std::string(GPL_MAGIC) + "\n");
      if (!title.empty()) append(out, "Name: " + std::string(title) + "\n");
      append(out, "Columns: " + std::to_string(GPL_COLUMNS) + "\n#\n");
      for (std::size_t i = 0; i < colors.size(); ++i) {
        append(out, decimal_triple(colors[i], "%3u %3u %3u") + "\tIndex " + std::to_string(i) + "\n");
      }
      break;
    case PaletteFileFormat::pal:
      // Line ends as the format's home platform writes them.
      append(out, std::string(JASC_MAGIC) + "\r\n" + std::string(JASC_VERSION) + "\r\n" +
                      std::to_string(colors.size()) + "\r\n");
      for (const RgbTriple& c : colors) append(out, decimal_triple(c, "%u %u %u") + "\r\n");
      break;
    case PaletteFileFormat::act:
      if (colors.size() > ACT_MAX_COLORS) {
        throw Failure("An ACT colour table holds at most 256 colours; this palette has " +
                      std::to_string(colors.size()) + ".");
      }
      // The short form can say neither a count nor a clear slot, so it is used just for 256
      // colours with none clear. Filling with zeros first leaves unused slots black: 16 colours
      // take bytes 0 to 47, and 48 to 767 stay 0.
      out.assign(colors.size() == ACT_MAX_COLORS && !transparent ? ACT_TABLE_BYTES : ACT_COUNTED_BYTES, 0);
      for (std::size_t i = 0; i < colors.size(); ++i) {
        out[3 * i] = colors[i].r;
        out[3 * i + 1] = colors[i].g;
        out[3 * i + 2] = colors[i].b;
      }
      if (out.size() == ACT_COUNTED_BYTES) {
        const std::size_t index = transparent.value_or(0xFFFF);  // 0xFFFF: no slot is clear
        out[ACT_TABLE_BYTES] = static_cast<std::uint8_t>(colors.size() >> 8);
        out[ACT_TABLE_BYTES + 1] = static_cast<std::uint8_t>(colors.size() & 0xFF);
        out[ACT_TABLE_BYTES + 2] = static_cast<std::uint8_t>(index >> 8);
        out[ACT_TABLE_BYTES + 3] = static_cast<std::uint8_t>(index & 0xFF);
      }
      break;
  }
  return out;
}

PaletteRgb read_palette_file(ByteView bytes) {
  return read_palette_file_colors(bytes).colors;
}

PaletteFileColors read_palette_file_colors(ByteView bytes) {
  if (bytes.empty()) throw Failure("The palette file is empty.");
  if (bytes.size() > MAX_PALETTE_FILE_BYTES) {
    throw Failure("The file is " + std::to_string(bytes.size()) +
                  " bytes, far more than a palette file; is it the right file?");
  }
  const bool table_size = bytes.size() == ACT_TABLE_BYTES || bytes.size() == ACT_COUNTED_BYTES;
  // A long table with a valid count always has a zero byte, since 1 to 255 have a zero high byte
  // and 256 a zero low byte. A short table may have none, and then goes through the text attempts
  // first.
  const bool binary = std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end();
  if (!binary) {
    // Must stay alive while `lines` is in use, as the lines point into it.
    const std::string text = text_of(bytes);
    const std::vector<Line> lines = lines_of(text);
    if (!lines.empty() && lines[0].text == GPL_MAGIC) return {read_gpl(lines)};
    if (!lines.empty() && lines[0].text == JASC_MAGIC) return {read_jasc(lines)};
    std::string error;
    if (auto colors = read_hex(lines, error)) return {*colors};
    // A colour table can look like text by chance; its size decides then.
    if (!error.empty() && !table_size) throw Failure(error);
  }
  // The second value is true only for the 768-byte form, where 256 is merely the table's size and
  // not a count the file states.
  if (table_size) return {read_act(bytes), bytes.size() == ACT_TABLE_BYTES};
  throw Failure(
      "The file is not a palette: expected a GIMP palette, a JASC-PAL file, #RRGGBB lines or a "
      "768- or 772-byte colour table.");
}

}  // namespace quibor
