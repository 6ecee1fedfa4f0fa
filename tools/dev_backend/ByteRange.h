// The part of a body a Range request asks for, resolved against the body's size.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace dev_backend {

struct ByteRange {
    enum class Kind { kWhole, kPart, kUnsatisfiable };
    Kind kind = Kind::kWhole;
    std::size_t begin = 0;  // kPart: the first byte
    std::size_t end = 0;    // kPart: one past the last byte
};

// ranges as the HTTP library parses "bytes=a-b,...": (first, last), -1 where a bound is left out.
// One range gives its part, its end clamped to the body; a start past the end (or an empty
// suffix) is unsatisfiable; none, or several, give the whole body.
ByteRange ResolveByteRange(const std::vector<std::pair<ssize_t, ssize_t>>& ranges, std::size_t size);

}  // namespace dev_backend
