#pragma once
// Blocks of one size carved from large slabs and kept on a free list once
// given back, and an allocator that takes a container's nodes from them: a
// table that keeps a tree node for each of a hundred thousand open boxes
// pays no allocator header and no rounding up for each, a fifth of the
// node's size.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace zeph {

class block_pool {
 public:
  // Blocks of size bytes aligned as align (at most the default alignment of new).
  block_pool(std::size_t size, std::size_t align)
      : size_((std::max(size, sizeof(void*)) + align - 1) / align * align) {}
  block_pool(block_pool const&) = delete;
  block_pool& operator=(block_pool const&) = delete;

  void* take() {
    if (free_ == nullptr) add_slab();
    void* const block = free_;
    free_ = *static_cast<void**>(block);
    return block;
  }
  void give_back(void* block) noexcept {
    *static_cast<void**>(block) = free_;
    free_ = block;
  }

 private:
  // Each slab holds twice as many blocks as the one before, up to a few
  // thousand: a pool of a few blocks stays small, a large one takes few slabs.
  void add_slab() {
    std::size_t const blocks = std::min<std::size_t>(std::size_t{16} << std::min<std::size_t>(slabs_.size(), 8), 4096);
    slabs_.push_back(std::make_unique<std::byte[]>(blocks * size_));
    std::byte* const first = slabs_.back().get();
    for (std::size_t k = blocks; k-- > 0;) give_back(first + k * size_);
  }

  std::size_t size_;
  std::vector<std::unique_ptr<std::byte[]>> slabs_;
  void* free_ = nullptr;
};

// Single objects come from a pool of blocks of their size that the copies of
// one allocator share; arrays from the heap. A container copied starts a pool
// of its own; one moved or swapped takes its pool along.
template <class T>
class pooled_allocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  pooled_allocator() : pool_(std::make_shared<block_pool>(sizeof(T), alignof(T))) {}
  // The pool of another type's allocator holds blocks of another size.
  template <class U>
  pooled_allocator(pooled_allocator<U> const&) : pooled_allocator() {}

  pooled_allocator select_on_container_copy_construction() const { return pooled_allocator(); }

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (n == 1) return static_cast<T*>(pool_->take());
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1)
      pool_->give_back(p);
    else
      ::operator delete(p);
  }

  bool operator==(pooled_allocator const& other) const { return pool_ == other.pool_; }

 private:
  std::shared_ptr<block_pool> pool_;
};

}  // namespace zeph
