#pragma once
// The one exception for a broken precondition: a caller's mistake, never bad input. Bad input
// is a Failure (archive/failure.h) or a refusal (Outcome).
#include <stdexcept>

namespace quibor {

class PreconditionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace quibor
