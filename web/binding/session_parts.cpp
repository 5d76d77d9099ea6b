// A ROM image's chooser from the parts of the file its listing reads. The browser reads a large
// file slowly (a 128 MiB image takes longer than the window's whole open), so the chooser shows
// once the tables and the files that can hold particle archives are in; the rest is read while
// the chooser is on show.
#include <algorithm>
#include <utility>

#include "archive/archive.h"
#include "archive/location.h"
#include "archive/narc.h"
#include "editor/texts.h"
#include "js_values.h"
#include "session.h"

namespace quibor::web {

namespace {

enum Stage { HEADER, TABLES, HEADS, BODIES, MEMBERS };

// The page's own: the window reads a file once.
constexpr std::string_view CHANGED_WHILE_READ = "{} changed while it was read; open it again.";

// A file up to this size is read whole with the heads: fewer rounds, and small files sit close
// together anyway.
constexpr std::uint64_t WHOLE_UP_TO = 256 << 10;
// What is read of a larger file to see whether it is a particle archive or a NARC.
constexpr std::uint64_t HEAD_BYTES = 16;
// What is read first of a larger NARC: enough for the tables of thousands of members.
constexpr std::uint64_t NARC_TABLES_BYTES = 64 << 10;
// Ranges closer than this are read as one: the browser takes about as long over one more read
// as over a quarter of a MiB more.
constexpr std::uint64_t JOIN_GAP = 256 << 10;

// The ranges sorted and joined where they touch or lie within `gap`.
std::vector<ByteRange> joined(std::vector<ByteRange> ranges, std::uint64_t gap) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> out;
  for (const ByteRange& r : ranges) {
    if (r.end <= r.begin) continue;
    if (!out.empty() && r.begin <= out.back().end + gap) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// Those of `wanted` not yet in `read` (both sorted and apart).
std::vector<ByteRange> less(const std::vector<ByteRange>& wanted, const std::vector<ByteRange>& read) {
  std::vector<ByteRange> out;
  auto r = read.begin();
  for (ByteRange w : wanted) {
    while (r != read.end() && r->end <= w.begin) ++r;
    for (auto k = r; k != read.end() && k->begin < w.end; ++k) {
      if (k->begin > w.begin) out.push_back({w.begin, k->begin});
      w.begin = std::max(w.begin, k->end);
    }
    if (w.begin < w.end) out.push_back(w);
  }
  return out;
}

val ranges_to_js(const std::vector<ByteRange>& ranges) {
  val out = val::array();
  for (const ByteRange& r : ranges) {
    val pair = val::array();
    pair.call<void>("push", static_cast<double>(r.begin));
    pair.call<void>("push", static_cast<double>(r.end));
    out.call<void>("push", pair);
  }
  return object("ranges", out);
}

// The NARC in `file` when its header and tables lie within the first `read` bytes (all read_narc
// looks at but the members' bytes), so that its reading of a file read in part is the whole
// file's.
std::optional<Narc> narc_read_in_part(ByteView file, std::uint64_t read) {
  try {
    Narc narc = read_narc(file);
    for (std::size_t i = 0; i < narc.chunks.size(); ++i) {
      const ByteRange c = narc.chunks[i].bytes;
      if ((i == narc.data_chunk ? narc.data.begin : c.end) > read) return std::nullopt;
    }
    return narc;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// Asks for `wanted` (joined where they lie close), less what was read, and notes it read.
val ask(std::vector<ByteRange>& read, std::vector<ByteRange> wanted) {
  const std::vector<ByteRange> asked = less(joined(std::move(wanted), JOIN_GAP), read);
  read.insert(read.end(), asked.begin(), asked.end());
  read = joined(std::move(read), 0);
  return ranges_to_js(asked);
}

}  // namespace

val Session::list_begin(double size, const std::string& name) {
  pending_.reset();
  listed_.reset();
  parts_.reset();
  Parts p;
  p.name = name;
  p.size = static_cast<std::size_t>(size);
  // Not value-initialised: the pages of a large image the listing never reads stay untouched.
  p.bytes.reset(new std::uint8_t[std::max<std::size_t>(p.size, 1)]);
  parts_ = std::move(p);
  return ask(parts_->read, {{0, std::min<std::uint64_t>(parts_->size, ROM_HEADER_BYTES)}});
}

val Session::list_view() {
  if (!parts_) return val::global("Uint8Array").new_(0);
  return val(emscripten::typed_memory_view(parts_->size, parts_->bytes.get()));
}

val Session::whole() {
  parts_.reset();
  return object("whole", val(true));
}

val Session::list_next() {
  if (!parts_) return whole();
  Parts& p = *parts_;
  const ByteView image(p.bytes.get(), p.size);
  try {
    switch (p.stage++) {
      case HEADER: {
        const ByteView header = image.first(std::min<std::size_t>(p.size, ROM_HEADER_BYTES));
        if (file_kind(p.name, header) != FileKind::rom_image || file_kind("", header) == FileKind::narc)
          return whole();
        const RomTables tables = read_rom_tables(image);
        return ask(p.read, {tables.fnt, tables.fat});
      }
      case TABLES: {
        p.rom = read_rom_image(image);
        std::vector<ByteRange> heads;
        for (const RomName& name : p.rom->names) {
          const RomFile& f = p.rom->files[name.file];
          heads.push_back({f.begin, f.size() <= WHOLE_UP_TO
                                        ? f.end
                                        : f.begin + std::min<std::uint64_t>(f.size(), HEAD_BYTES)});
        }
        return ask(p.read, std::move(heads));
      }
      case HEADS: {
        // Large particle archives whole; of a large NARC, its tables first.
        std::vector<ByteRange> wanted;
        for (const RomName& name : p.rom->names) {
          const RomFile& f = p.rom->files[name.file];
          if (f.size() <= WHOLE_UP_TO) continue;
          const ByteView head = rom_file_bytes(image, *p.rom, name.file);
          if (is_particle_archive(head)) wanted.push_back({f.begin, f.end});
          if (file_kind("", head) == FileKind::narc) {
            wanted.push_back({f.begin, f.begin + std::min<std::uint64_t>(f.size(), NARC_TABLES_BYTES)});
            p.narcs.push_back({name.file, {}});
          }
        }
        return ask(p.read, std::move(wanted));
      }
      case BODIES: {
        // Each member's head, or the whole NARC where its tables run on past what was read.
        std::vector<ByteRange> wanted;
        for (auto& [id, narc] : p.narcs) {
          const RomFile& f = p.rom->files[id];
          narc = narc_read_in_part(rom_file_bytes(image, *p.rom, id),
                                   std::min<std::uint64_t>(f.size(), NARC_TABLES_BYTES));
          if (!narc) {
            wanted.push_back({f.begin, f.end});
            continue;
          }
          for (const ByteRange& m : narc->members) {
            const std::uint64_t at = f.begin + narc->data.begin + m.begin;
            wanted.push_back({at, at + std::min<std::uint64_t>(m.end - m.begin, HEAD_BYTES)});
          }
        }
        return ask(p.read, std::move(wanted));
      }
      case MEMBERS: {
        // The members that are particle archives, whole.
        std::vector<ByteRange> wanted;
        for (const auto& [id, narc] : p.narcs) {
          if (!narc) continue;
          const ByteView file = rom_file_bytes(image, *p.rom, id);
          const std::uint64_t base = p.rom->files[id].begin + narc->data.begin;
          for (const ByteRange& m : narc->members) {
            const ByteView head =
                file.subspan(static_cast<std::size_t>(narc->data.begin + m.begin),
                             static_cast<std::size_t>(std::min<std::uint64_t>(m.end - m.begin, HEAD_BYTES)));
            if (is_particle_archive(head)) wanted.push_back({base + m.begin, base + m.end});
          }
        }
        return ask(p.read, std::move(wanted));
      }
      default:
        break;
    }
  } catch (const Failure&) {
    // A layout that does not read is the whole file's business: it says why as always.
    return whole();
  }
  std::vector<std::string> operands;
  val rows = val::array();
  for (const RomArchive& a : list_rom_archives(image, *p.rom)) {
    Location where{p.name, rom_archive_path(a), {}, {}};
    if (a.member) where.member = *a.member;
    val row = val::object();
    row.set("operand", where.inner());
    row.set("size", static_cast<double>(a.size));
    row.set("textures", a.textures);
    rows.call<void>("push", row);
    operands.push_back(where.inner());
  }
  if (operands.empty()) {
    parts_.reset();
    return open_error(std::string(texts::ROM_WITHOUT_PARTICLES));
  }
  listed_ = Listed{std::move(*parts_), std::move(operands)};
  parts_.reset();
  val out = chooser(listed_->parts.name, rows);
  out["chooser"].set("later", true);
  return out;
}

val Session::missing() const {
  if (!listed_) return ranges_to_js({});
  return ranges_to_js(less({{0, listed_->parts.size}}, listed_->parts.read));
}

val Session::reserve_rest() {
  if (!listed_) return val::global("Uint8Array").new_(0);
  Parts& p = listed_->parts;
  reserved_ = Bytes();
  reserved_.resize(p.size);
  for (const ByteRange& r : p.read) {
    std::copy(p.bytes.get() + r.begin, p.bytes.get() + r.end,
              reserved_.begin() + static_cast<std::ptrdiff_t>(r.begin));
  }
  p.bytes.reset();
  return val(emscripten::typed_memory_view(reserved_.size(), reserved_.data()));
}

val Session::choose_reserved(int row) {
  if (!listed_) return object("messages", val::array());
  const Listed listed = std::move(*listed_);
  listed_.reset();
  const std::size_t at = static_cast<std::size_t>(row);
  if (row < 0 || at >= listed.operands.size()) return object("messages", val::array());
  auto container =
      std::make_shared<const Container>(make_container(listed.parts.name, std::exchange(reserved_, Bytes())));
  if (!container->rom) return open_error(container->failure);
  std::vector<ListedArchive> archives = list_archives(*container);
  const bool same = archives.size() == listed.operands.size() &&
                    std::equal(archives.begin(), archives.end(), listed.operands.begin(),
                               [](const ListedArchive& a, const std::string& operand) {
                                 return a.location.inner() == operand;
                               });
  if (!same) return open_error(texts::fill(CHANGED_WHILE_READ, {listed.parts.name}));
  return opened(doc_.open_in(std::move(container), archives[at].location));
}

}  // namespace quibor::web
