#pragma once
// The archives an operand names, decided once for every command: one archive ("fx.spa",
// "a.narc#3", "game.nds#a/0/2/9#12"), a NARC or ROM image named whole, or part of a ROM image
// named by a NARC in it, a folder or a glob ("game.nds#a/1/8/8", "game.nds#data/effect/",
// "game.nds#a/0/*", "game.nds#data/**").
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/failure.h"
#include "archive/location.h"
#include "archive/workspace.h"

namespace quibor {

struct NamedArchives {
  enum class Scope {
    one,      // a single archive: open `location`
    narc,     // a NARC file named whole: `archives` are its particle members
    rom,      // a ROM image named whole: `archives` are all its particle archives
    rom_part  // a NARC, folder or glob in a ROM image: `archives` are those it names
  };
  Scope scope = Scope::one;
  Location location;                           // as parsed; for rom_part, in_rom is the path as written
  std::shared_ptr<const Container> container;  // read for every scope but one
  std::vector<ListedArchive> archives;         // in the container's order; empty for one

  bool many() const { return scope != Scope::one; }
  bool in_rom() const { return scope == Scope::rom || scope == Scope::rom_part; }
};

// A NARC, folder or glob of a ROM image that names no particle archive; what() says so.
class NothingNamed : public Failure {
 public:
  using Failure::Failure;
};

// What `text` names. A NARC whose layout does not read, a file that is neither NARC nor ROM
// image, a member, and a path in a ROM image the image has as a file are `one` (opening them
// says what is wrong). Throws OperandError as parse_location does, Failure for a container that
// cannot be read or a ROM image whose file system does not read (named whole), and Failure for a
// NARC, folder or glob in a ROM image that names no particle archive (NothingNamed).
NamedArchives name_archives(Workspace& workspace, const std::string& text);

// True for a part that is the particle archives of one NARC of its ROM image.
bool names_one_narc(const NamedArchives& part);

// A part that is one NARC of its ROM image ("game.nds#a/1/8/8") as that NARC named whole, its
// container holding the NARC's bytes under the operand's name, so that it can be compared with a
// NARC file; nothing for any other part.
std::optional<NamedArchives> narc_of_part(const NamedArchives& part);

// True when `path` ("a/0/2/9") or a folder it lies in matches `pattern`, whose parts may hold
// "*" (any run of characters) and "?" (one character) within the part, and "**" as a part for
// any number of parts.
bool glob_names(std::string_view pattern, std::string_view path);

// True when `text` holds a glob's "*" or "?".
bool is_glob(std::string_view text);

}  // namespace quibor
