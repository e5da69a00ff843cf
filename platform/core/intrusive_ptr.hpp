#pragma once
// A shared pointer of one word: the count of its holders lives in the object
// it points to, where a std::shared_ptr keeps a second pointer to it in every
// holder. The search keeps such a pointer in each of a hundred thousand
// stored boxes.

#include <atomic>
#include <cstdint>
#include <utility>

namespace zeph {

// The count an intrusive_ptr keeps; a class it points to derives from it.
class intrusively_counted {
 public:
  intrusively_counted() = default;
  // A copy is a new object, without the holders of the original.
  intrusively_counted(intrusively_counted const&) {}
  intrusively_counted& operator=(intrusively_counted const&) { return *this; }

 private:
  template <class T>
  friend class intrusive_ptr;
  mutable std::atomic<std::uint32_t> holders_{0};
};

template <class T>
class intrusive_ptr {
 public:
  intrusive_ptr() = default;
  // Holds p (null: nothing).
  explicit intrusive_ptr(T* p) : p_(p) { hold(); }
  intrusive_ptr(intrusive_ptr const& other) : p_(other.p_) { hold(); }
  intrusive_ptr(intrusive_ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  intrusive_ptr& operator=(intrusive_ptr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~intrusive_ptr() {
    if (p_ != nullptr && p_->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(intrusive_ptr const& other) const { return p_ == other.p_; }

 private:
  void hold() const {
    if (p_ != nullptr) p_->holders_.fetch_add(1, std::memory_order_relaxed);
  }

  T* p_ = nullptr;
};

}  // namespace zeph
