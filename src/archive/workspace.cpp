#include "archive/workspace.h"

namespace quibor {

std::shared_ptr<const Container> Workspace::read(const std::string& path) {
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
  SharedBytes bytes = read_(path);
  // The file as it was opened (a journal rolled back first changes it); else as looked at
  // before the read, so that a change during the read still shows at a save.
  const auto read_version = bytes.version ? bytes.version : version;
  Container read = make_container(path, std::move(bytes));
  read.version = read_version;
  auto container = std::make_shared<const Container>(std::move(read));
  if (read_version && container->kind != FileKind::plain) {
    kept_.erase(read_version->identity);
    make_room(container->bytes.size());
    kept_[read_version->identity] = {*read_version, container, ++reads_};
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
