#pragma once
// Errors are values: every fallible operation answers a Result that holds either its value or the
// user-facing error text. Nothing of the core throws across a command boundary.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/diagnostics.hpp"

namespace tarvik {

struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(state_).message; }
  Error take_error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_.message; }
  Error take_error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

// For a result whose failure the caller can carry on past (showing or focusing a window that may
// have closed meanwhile, a best-effort tidy-up): a failed result becomes one diagnostic line
// "<what>: <error text>", where `what` starts with the bracketed area tag ("[overlay] show the odds
// window"). Answers whether the result succeeded.
template <class T>
bool log_if_error(const Result<T>& result, std::string_view what) {
  if (result.ok()) return true;
  std::string text;
  text.reserve(what.size() + 2 + result.error().size());
  text.append(what).append(": ").append(result.error());
  diag::line(text);
  return false;
}

}  // namespace tarvik

// Passing a failure up unchanged. Both macros work in any function that answers a Result or a
// Status; the error text travels as it is.
//
//   RETURN_IF_ERROR(ensure_allowed(caller, "set_app_cache", {"login"}));
//   ASSIGN_OR_RETURN(auto record, load_cache(app));   // record is the value, not the Result
//
// ASSIGN_OR_RETURN declares (or assigns) its left side in the enclosing scope, so it is a statement
// of its own, never the body of an unbraced if or loop.
#define RETURN_IF_ERROR(...)                                         \
  do {                                                               \
    if (auto tarvik_status_ = (__VA_ARGS__); !tarvik_status_.ok()) { \
      return tarvik_status_.take_error();                            \
    }                                                                \
  } while (false)

#define TARVIK_RESULT_JOIN_INNER(a, b) a##b
#define TARVIK_RESULT_JOIN(a, b) TARVIK_RESULT_JOIN_INNER(a, b)
#define TARVIK_ASSIGN_OR_RETURN_WITH(result, lhs, ...) \
  auto result = (__VA_ARGS__);                         \
  if (!result.ok()) return result.take_error();        \
  lhs = std::move(result).value()
#define ASSIGN_OR_RETURN(lhs, ...) \
  TARVIK_ASSIGN_OR_RETURN_WITH(TARVIK_RESULT_JOIN(tarvik_result_, __LINE__), lhs, __VA_ARGS__)
