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

enum Stage { HEADER, TABLES, HEADS, BODIES };

// The page's own: the window reads a file once.
constexpr std::string_view CHANGED_WHILE_READ = "{} changed while it was read; open it again.";

// A file up to this size is read whole with the heads: fewer rounds, and small files sit close
// together anyway.
constexpr std::uint64_t WHOLE_UP_TO = 256 << 10;
// What is read of a larger file to see whether it is a particle archive or a NARC.
constexpr std::uint64_t HEAD_BYTES = 16;
// Ranges closer than this are read as one: the browser takes longer over a read than over a MiB.
constexpr std::uint64_t JOIN_GAP = 1 << 20;

// The ranges sorted and joined where they touch or lie close, as [[begin, end]].
val ranges_to_js(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  val out = val::array();
  std::optional<ByteRange> run;
  const auto flush = [&] {
    if (!run) return;
    val pair = val::array();
    pair.call<void>("push", static_cast<double>(run->begin));
    pair.call<void>("push", static_cast<double>(run->end));
    out.call<void>("push", pair);
  };
  for (const ByteRange& r : ranges) {
    if (r.end <= r.begin) continue;
    if (run && r.begin <= run->end + JOIN_GAP) {
      run->end = std::max(run->end, r.end);
      continue;
    }
    flush();
    run = r;
  }
  flush();
  return object("ranges", out);
}

bool may_hold_archives(ByteView head) {
  return is_particle_archive(head) || begins_with_narc(head);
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
  return ranges_to_js({{0, std::min<std::uint64_t>(parts_->size, ROM_HEADER_BYTES)}});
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
        if (file_kind(p.name, header) != FileKind::rom_image || begins_with_narc(header)) return whole();
        const RomTables tables = read_rom_tables(image);
        return ranges_to_js({tables.fnt, tables.fat});
      }
      case TABLES: {
        p.rom = read_rom_image(image);
        std::vector<ByteRange> heads;
        for (const RomName& name : p.rom->names) {
          const RomFile& f = p.rom->files[name.file];
          heads.push_back({f.begin, f.size() <= WHOLE_UP_TO ? f.end : f.begin + std::min<std::uint64_t>(f.size(), HEAD_BYTES)});
        }
        return ranges_to_js(std::move(heads));
      }
      case HEADS: {
        std::vector<ByteRange> bodies;
        for (const RomName& name : p.rom->names) {
          const RomFile& f = p.rom->files[name.file];
          if (f.size() > WHOLE_UP_TO && may_hold_archives(rom_file_bytes(image, *p.rom, name.file)))
            bodies.push_back({f.begin, f.end});
        }
        return ranges_to_js(std::move(bodies));
      }
      default:
        break;
    }
  } catch (const Failure&) {
    // A layout that does not read is the whole file's business: it says why as always.
    return whole();
  }
  Listed listed{p.name, {}};
  val rows = val::array();
  for (const RomArchive& a : list_rom_archives(image, *p.rom)) {
    Location where{p.name, rom_archive_path(a), {}, {}};
    if (a.member) where.member = *a.member;
    val row = val::object();
    row.set("operand", where.inner());
    row.set("size", static_cast<double>(a.size));
    row.set("textures", a.textures);
    rows.call<void>("push", row);
    listed.operands.push_back(where.inner());
  }
  parts_.reset();
  if (listed.operands.empty()) return open_error(std::string(texts::ROM_WITHOUT_PARTICLES));
  listed_ = std::move(listed);
  val out = chooser(listed_->name, rows);
  out["chooser"].set("later", true);
  return out;
}

val Session::choose_reserved(int row) {
  if (!listed_) return object("messages", val::array());
  const Listed listed = std::move(*listed_);
  listed_.reset();
  const std::size_t at = static_cast<std::size_t>(row);
  if (row < 0 || at >= listed.operands.size()) return object("messages", val::array());
  auto container = std::make_shared<const Container>(make_container(listed.name, std::exchange(reserved_, Bytes())));
  if (!container->rom) return open_error(container->failure);
  std::vector<ListedArchive> archives = list_archives(*container);
  const bool same = archives.size() == listed.operands.size() &&
                    std::equal(archives.begin(), archives.end(), listed.operands.begin(),
                               [](const ListedArchive& a, const std::string& operand) { return a.location.inner() == operand; });
  if (!same) return open_error(texts::fill(CHANGED_WHILE_READ, {listed.name}));
  return opened(doc_.open_in(std::move(container), archives[at].location));
}

}  // namespace quibor::web
