#pragma once
// The texts both front ends show for what a command met: the window as a box, the command line
// as its "Title: text" line. Each is made here once, from the result, never from another text.
#include <optional>
#include <string>

#include "codec/outcome.h"
#include "editor/command_result.h"

namespace quibor {

enum class MessageKind { information, warning, error };

// A box to show: its kind, title and text.
struct Message {
  MessageKind kind = MessageKind::information;
  std::string title;
  std::string text;
  friend bool operator==(const Message&, const Message&) = default;
};

// The box that tells a person about a refusal, or nothing for the refusals the window passes
// over in silence (no textures, a stale swatch, nothing to undo).
std::optional<Message> refusal_message(const Refusal& refusal);
std::optional<Message> refusal_message(CommandRefusal refusal);
std::optional<Message> refusal_message(const Refused& refusal);

}  // namespace quibor
