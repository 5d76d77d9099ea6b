#pragma once
// The one exception for bad input: a file, or bytes from one, that cannot be read or written
// (a missing file, a full disk, an archive the scan cannot follow, a broken NARC, a PNG that is
// not a PNG, a palette file in no known form, an image past the size limits). what() is a
// sentence for a person, with the path or the numbers. Operations catch it at their boundary
// and return it as a failed result; a broken precondition is PreconditionError instead.
#include <stdexcept>

namespace quibor {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quibor
