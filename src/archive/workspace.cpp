#include "archive/workspace.h"

#include <filesystem>

#include "archive/utf8_path.h"

namespace quibor {

namespace {

struct Seen {
  std::uint64_t size = 0;
  std::int64_t changed = 0;
};

std::optional<Seen> seen(const std::string& path) {
  std::error_code ec;
  const auto p = utf8_path(path);
  const auto size = std::filesystem::file_size(p, ec);
  if (ec) return std::nullopt;
  const auto time = std::filesystem::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return Seen{size, static_cast<std::int64_t>(time.time_since_epoch().count())};
}

}  // namespace

std::shared_ptr<const Container> Workspace::read(const std::string& path) {
  const auto identity = file_identity(path);
  const auto now = seen(path);
  const Stamp stamp = now ? Stamp{now->size, now->changed} : Stamp{};
  if (identity && now) {
    const auto it = kept_.find(*identity);
    if (it != kept_.end() && it->second.stamp == stamp) {
      // The same file under another name keeps the name it was first read by, but a caller
      // names it by its own.
      if (it->second.container->path == path) return it->second.container;
      auto renamed = std::make_shared<Container>(*it->second.container);
      renamed->path = path;
      return renamed;
    }
  }
  auto container = std::make_shared<const Container>(make_container(path, read_(path)));
  if (identity && now && container->kind != FileKind::plain) {
    kept_.erase(*identity);
    make_room(container->bytes.size());
    kept_[*identity] = {stamp, container, ++reads_};
  }
  return container;
}

void Workspace::make_room(std::uint64_t bytes) {
  std::uint64_t total = bytes;
  for (const auto& [identity, entry] : kept_) total += entry.container->bytes.size();
  while (total > MAX_KEPT_BYTES && !kept_.empty()) {
    auto oldest = kept_.begin();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second.order < oldest->second.order) oldest = it;
    total -= oldest->second.container->bytes.size();
    kept_.erase(oldest);
  }
}

void Workspace::forget(const std::string& path) {
  if (const auto identity = file_identity(path)) kept_.erase(*identity);
}

}  // namespace quibor
