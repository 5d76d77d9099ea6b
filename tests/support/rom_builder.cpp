/*
 * Collects files, directories and overrides through chained calls, then lays them out and writes
 * the image. The calls store what they are given; tree() turns that into directory ids, file ids,
 * the FNT and a position for each file. Both layout() and build() start from tree(), so they agree
 * on where things lie. Ids are worked out anew each time, so a directory or overlay added later
 * can change them.
 */
#include "support/rom_builder.h"

#include <algorithm>

namespace quibor::testing {
namespace {

constexpr std::size_t HEADER_BYTES = 0x200;
constexpr std::size_t CRC_AT = 0x15E;
constexpr std::uint16_t ROOT_ID = 0xF000;

// Low byte first: 0x1234 is stored as 34 12. Higher bits of v are dropped, and the buffer must
// already reach at + 1.
void put_u16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(Bytes& out, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append_u16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Works for any alignment above zero, not just powers of two: 0x22D at 4 gives 0x230, and a
// multiple stays where it is.
std::size_t round_up(std::size_t pos, std::size_t alignment) {
  return (pos + alignment - 1) / alignment * alignment;
}

}  // namespace

// CRC-16 with the reflected polynomial 0xA001 and start value 0xFFFF, as in Modbus. The image must
// hold at least 0x160 bytes.
void fix_header_crc(Bytes& image) {
  std::uint32_t crc = 0xFFFF;
  for (std::size_t i = 0; i < CRC_AT; ++i) {
    crc ^= image[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  put_u16(image, CRC_AT, crc);
}

std::size_t RomBuilder::directory_node(const std::string& path) {
  std::size_t node = 0;
  std::size_t from = 0;
  while (from < path.size()) {
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, slash - from);
    // This reference dies when nodes_ grows below, so the new child is added through nodes_[node]
    // afresh.
    const auto& children = nodes_[node].children;
    const auto found = std::find_if(children.begin(), children.end(), [&](const auto& child) {
      return child.first && nodes_[child.second].name == name;
    });
    if (found != children.end()) {
      node = found->second;
    } else {
      nodes_.push_back({name, node, {}});
      nodes_[node].children.emplace_back(true, nodes_.size() - 1);
      node = nodes_.size() - 1;
    }
    from = slash + 1;
  }
  return node;
}

RomBuilder& RomBuilder::file(const std::string& path, Bytes bytes) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dir = slash == std::string::npos ? 0 : directory_node(path.substr(0, slash));
  files_.push_back({slash == std::string::npos ? path : path.substr(slash + 1), std::move(bytes)});
  nodes_[dir].children.emplace_back(false, files_.size() - 1);
  return *this;
}

RomBuilder& RomBuilder::directory(const std::string& path) {
  directory_node(path);
  return *this;
}

RomBuilder& RomBuilder::overlay(Bytes bytes) {
  overlays_.push_back(std::move(bytes));
  return *this;
}

RomBuilder& RomBuilder::alignment(std::size_t n, std::uint8_t fill) {
  // round_up divides by this, so 0 is taken as 1.
  alignment_ = std::max<std::size_t>(n, 1);
  fill_ = fill;
  return *this;
}

RomBuilder& RomBuilder::entry(std::uint32_t id, std::uint32_t start, std::uint32_t end) {
  entries_[id] = {start, end};
  return *this;
}

RomBuilder& RomBuilder::names_table(Bytes fnt) {
  fnt_ = std::move(fnt);
  return *this;
}

RomBuilder& RomBuilder::stated_fnt_size(std::uint32_t size) {
  stated_fnt_size_ = size;
  return *this;
}

std::string RomBuilder::path_of(std::size_t node) const {
  std::string path;
  for (; node != 0; node = nodes_[node].parent) path = nodes_[node].name + (path.empty() ? "" : "/") + path;
  return path;
}

RomBuilder::Tree RomBuilder::tree() const {
  Tree t;
  // Directory ids level by level, as the tools that make ROM images give them.
  t.dirs.push_back(0);
  // The list grows while it is walked, hence the index. With a/b named before c the order is root,
  // a, c, b, which get 0xF000 to 0xF003.
  for (std::size_t i = 0; i < t.dirs.size(); ++i) {
    for (const auto& [is_dir, index] : nodes_[t.dirs[i]].children)
      if (is_dir) t.dirs.push_back(index);
  }
  std::vector<std::uint16_t> dir_id(nodes_.size());
  for (std::size_t i = 0; i < t.dirs.size(); ++i) {
    dir_id[t.dirs[i]] = static_cast<std::uint16_t>(ROOT_ID + i);
    t.layout.dir_ids[path_of(t.dirs[i])] = dir_id[t.dirs[i]];
  }
  // These pointers lead into the builder's own vectors, so a Tree must be used before the builder
  // changes.
  for (const Bytes& o : overlays_) t.files.push_back(&o);

  Bytes table(8 * t.dirs.size());
  Bytes lists;
  for (std::size_t i = 0; i < t.dirs.size(); ++i) {
    const Node& node = nodes_[t.dirs[i]];
    // Offsets count from the start of the FNT and the lists follow the whole table: with two
    // directories and a 5-byte root list, the second list starts at 16 + 5 = 21.
    put_u32(table, 8 * i, table.size() + lists.size());
    // The first file id in this directory: with two overlays the root starts at 2, and after one
    // file in the root the next directory starts at 3.
    put_u16(table, 8 * i + 4, static_cast<std::uint32_t>(t.files.size()));
    put_u16(table, 8 * i + 6, i == 0 ? static_cast<std::uint32_t>(t.dirs.size()) : dir_id[node.parent]);
    for (const auto& [is_dir, index] : node.children) {
      const std::string& name = is_dir ? nodes_[index].name : files_[index].name;
      // The top bit marks a directory and a zero byte ends the list, so names must be 1 to 127
      // bytes long.
      lists.push_back(static_cast<std::uint8_t>(name.size() | (is_dir ? 0x80 : 0)));
      lists.insert(lists.end(), name.begin(), name.end());
      if (is_dir) {
        append_u16(lists, dir_id[index]);
        continue;
      }
      const std::string path = path_of(t.dirs[i]);
      t.layout.ids[(path.empty() ? "" : path + "/") + name] = static_cast<std::uint32_t>(t.files.size());
      t.files.push_back(&files_[index].bytes);
    }
    lists.push_back(0);
  }
  t.fnt = fnt_ ? *fnt_ : table;
  if (!fnt_) t.fnt.insert(t.fnt.end(), lists.begin(), lists.end());

  t.layout.fnt = range_of(HEADER_BYTES, t.fnt.size());
  t.layout.fat = range_of(round_up(HEADER_BYTES + t.fnt.size(), 4), 8 * t.files.size());
  std::size_t pos = static_cast<std::size_t>(t.layout.fat.end);
  for (const Bytes* f : t.files) {
    pos = round_up(pos, alignment_);
    t.layout.files.push_back(range_of(pos, f->size()));
    pos += f->size();
  }
  return t;
}

RomBuilder::Layout RomBuilder::layout() const {
  return tree().layout;
}

Bytes RomBuilder::build() const {
  const Tree t = tree();
  Bytes image(HEADER_BYTES, 0);
  const std::string title = "QUIBORTESTQBTE";
  std::copy(title.begin(), title.end(), image.begin());
  put_u32(image, 0x40, t.layout.fnt.begin);
  put_u32(image, 0x44, stated_fnt_size_ ? *stated_fnt_size_ : t.fnt.size());
  put_u32(image, 0x48, t.layout.fat.begin);
  put_u32(image, 0x4C, t.layout.fat.end - t.layout.fat.begin);
  put_u32(image, 0x84, HEADER_BYTES);
  image.insert(image.end(), t.fnt.begin(), t.fnt.end());
  image.resize(static_cast<std::size_t>(t.layout.fat.end), 0xFF);
  for (std::size_t id = 0; id < t.files.size(); ++id) {
    std::uint64_t start = t.layout.files[id].begin;
    std::uint64_t end = t.layout.files[id].end;
    // An override changes the table entry alone; the bytes still go where the layout put them. An
    // id without a file has no effect.
    if (const auto it = entries_.find(static_cast<std::uint32_t>(id)); it != entries_.end()) {
      start = it->second.first;
      end = it->second.second;
    }
    put_u32(image, static_cast<std::size_t>(t.layout.fat.begin + 8 * id), start);
    put_u32(image, static_cast<std::size_t>(t.layout.fat.begin + 8 * id + 4), end);
    image.resize(static_cast<std::size_t>(t.layout.files[id].begin), fill_);
    image.insert(image.end(), t.files[id]->begin(), t.files[id]->end());
  }
  // The size lies within the bytes the CRC covers, so it must be written first.
  put_u32(image, 0x80, image.size());
  fix_header_crc(image);
  return image;
}

}  // namespace quibor::testing
