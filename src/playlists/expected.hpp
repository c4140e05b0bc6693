/*
 * Holds either a result or an error in a std::variant, index 0 for the value and index 1 for the
 * error; the void form keeps only an optional error, where empty means success. The constructors
 * are implicit, so a function can return a T, an E or, for Status, {}. Call value() or error()
 * only after checking has_value(): on the wrong side std::get throws std::bad_variant_access.
 */
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "playlists/file_error.hpp"

namespace velmora {

// A value or an error. Errors are values here: nothing throws across module boundaries.
template <typename T, typename E = FileError>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  // The rvalue form lets std::move(result).error() pass an error on without copying its text.
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// Success with no value, or an error.
template <typename E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(E error) : error_(std::move(error)) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }

  E& error() & { return *error_; }
  const E& error() const& { return *error_; }
  E&& error() && { return *std::move(error_); }

 private:
  std::optional<E> error_;
};

using Status = Expected<void>;

}  // namespace velmora
