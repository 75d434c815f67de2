// The outcome of one item of a bulk action (applyMany, undoMany, revertAll, removeBloat …).
#pragma once

#include <string>

#include "base/json.h"

namespace base {

struct result {
  std::string name;
  bool ok = false;
  std::string error;  // left out of the JSON when empty
};

template <class BasicJsonType>
inline void to_json(BasicJsonType& j, const result& r) {
  j = BasicJsonType::object();
  j["name"] = r.name;
  j["ok"] = r.ok;
  if (!r.error.empty()) j["error"] = r.error;
}

inline Error decodeInto(const Json& raw, result& r) {
  if (raw.is_null()) return {};
  if (!raw.is_object()) return typeMismatch("an object", raw);
  if (Error e = decodeField(raw, "name", r.name)) return e;
  if (Error e = decodeField(raw, "ok", r.ok)) return e;
  return decodeField(raw, "error", r.error);
}

// The result of one item: ok when there was no error, the error's message otherwise.
inline result resultOf(const std::string& name, const Error& error) {
  return result{name, !error, error.message()};
}

}  // namespace base
