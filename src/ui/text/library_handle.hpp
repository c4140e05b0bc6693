#pragma once

#include <memory>

namespace velmora {

// A C library's object owned by a unique_ptr that frees it with the library's own function.
template <auto destroy>
struct FreedBy {
  template <typename T>
  void operator()(T* object) const {
    destroy(object);
  }
};

template <typename T, auto destroy>
using LibraryHandle = std::unique_ptr<T, FreedBy<destroy>>;

}  // namespace velmora
