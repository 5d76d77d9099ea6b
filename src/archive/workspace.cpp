#include "archive/workspace.h"

namespace quibor {

std::shared_ptr<const Container> Workspace::read(const std::string& path) {
  // Taken before the read, so that a change during it shows at the next look too.
  const auto version = file_version(path);
  if (version) {
    const auto it = kept_.find(version->identity);
    if (it != kept_.end() && it->second.stamp == *version) {
      // The same file under another name keeps the name it was first read by, but a caller
      // names it by its own.
      if (it->second.container->path == path) return it->second.container;
      auto renamed = std::make_shared<Container>(*it->second.container);
      renamed->path = path;
      return renamed;
    }
  }
  Container read = make_container(path, read_(path));
  read.version = version;
  auto container = std::make_shared<const Container>(std::move(read));
  if (version && container->kind != FileKind::plain) {
    kept_.erase(version->identity);
    make_room(container->bytes.size());
    kept_[version->identity] = {*version, container, ++reads_};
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
