// What a page action is made of, shared by the folders that implement actions and the action
// table in app/ that names them: the call's raw positional arguments, the answer, and the
// typed decoding of the arguments.
#pragma once

#include <functional>
#include <vector>

#include "base/json.h"
#include "base/text.h"

namespace base {

// The call's positional arguments, one JSON value each.
using RawArgs = std::vector<Json>;

// A handler's answer: a result (null for none) and an error (none when it worked). Both are
// sent to the page.
struct Reply {
  Json result;
  Error error;
};

using Handler = std::function<Reply(const RawArgs&)>;

// The value as the result, with the error beside it ("result + error" handlers).
template <class T>
Reply replyWith(const T& value, Error error = {}) {
  return Reply{Json(value), std::move(error)};
}

// The value as the result when there is no error; a null result when there is one.
template <class T>
Reply replyOr(const T& value, Error error) {
  if (error) return Reply{nullptr, std::move(error)};
  return Reply{Json(value), {}};
}

inline Reply replyError(Error error) {
  return Reply{nullptr, std::move(error)};
}

namespace detail {
inline Error decodeEach(const RawArgs&, size_t) {
  return {};
}
template <class T, class... Rest>
Error decodeEach(const RawArgs& raw, size_t index, T& target, Rest&... rest) {
  if (Error e = fromJson(raw[index], target)) return e;
  return decodeEach(raw, index + 1, rest...);
}
}  // namespace detail

// Decodes the raw arguments into the targets, in order. A count that differs gives
// "expected N arguments, got M"; the first value that does not decode gives the decoder's
// message, and later values are not decoded.
template <class... T>
Error args(const RawArgs& raw, T&... targets) {
  if (raw.size() != sizeof...(T))
    return Error(strf("expected %zu arguments, got %zu", sizeof...(T), raw.size()));
  return detail::decodeEach(raw, 0, targets...);
}

}  // namespace base
