#include "dev_backend/ByteRange.h"

#include <algorithm>

namespace dev_backend {

ByteRange ResolveByteRange(const std::vector<std::pair<ssize_t, ssize_t>>& ranges, std::size_t size) {
    using Kind = ByteRange::Kind;
    // Several ranges would need a multipart answer; a server may send the whole body instead.
    if (ranges.size() != 1) return {};
    const auto [first, last] = ranges.front();
    if (first < 0) {
        if (last <= 0 || size == 0) return {Kind::kUnsatisfiable};
        const auto suffix = std::min(static_cast<std::size_t>(last), size);
        return {Kind::kPart, size - suffix, size};
    }
    const auto begin = static_cast<std::size_t>(first);
    if (begin >= size) return {Kind::kUnsatisfiable};
    if (last < 0) return {Kind::kPart, begin, size};
    if (last < first) return {Kind::kUnsatisfiable};
    return {Kind::kPart, begin, std::min(static_cast<std::size_t>(last), size - 1) + 1};
}

}  // namespace dev_backend
