#pragma once
// Shared ownership of one heap object: every copy shares one count, and the
// last copy to go deletes the object through its (virtual) destructor.

#include <utility>

template <class T>
class counted_ptr {
 public:
  counted_ptr() = default;
  // Takes ownership of object; a null pointer makes an empty pointer.
  explicit counted_ptr(T* object) : record_(object ? new record{object, 1} : nullptr) {}
  counted_ptr(counted_ptr const& other) : record_(other.record_) {
    if (record_) ++record_->count;
  }
  counted_ptr(counted_ptr&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  counted_ptr& operator=(counted_ptr other) noexcept {
    std::swap(record_, other.record_);
    return *this;
  }
  ~counted_ptr() { release(); }

  T* get() const { return record_ ? record_->object : nullptr; }
  T& operator*() const { return *record_->object; }
  T* operator->() const { return record_->object; }
  explicit operator bool() const { return record_ != nullptr; }
  // The number of copies sharing the object (0 for an empty pointer).
  int use_count() const { return record_ ? record_->count : 0; }

 private:
  struct record {
    T* object;
    int count;
  };

  void release() noexcept {
    if (record_ && --record_->count == 0) {
      delete record_->object;
      delete record_;
    }
    record_ = nullptr;
  }

  record* record_ = nullptr;
};
