// Errors are values: a function that can fail returns an Error (or a Result) beside its work.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace base {

// An error message, or none. Messages are the program's own user-facing sentences.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  explicit operator bool() const { return message_.has_value(); }
  const std::string& message() const {
    static const std::string none;
    return message_ ? *message_ : none;
  }
  bool operator==(const Error&) const = default;

 private:
  std::optional<std::string> message_;
};

// A value together with the error that may have stopped it from being complete.
template <class T>
struct Result {
  T value{};
  Error error;

  bool ok() const { return !error; }
};

template <class T>
Result<T> fail(std::string message) {
  return Result<T>{T{}, Error(std::move(message))};
}

}  // namespace base
