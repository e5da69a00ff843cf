#pragma once
// Value handles over the polymorphic change, undo and certificate objects.
// A handle owns at most one object; copying a handle copies the object through
// its virtual new_copy, so two handles never share an object.

#include <memory>
#include <utility>

namespace zeph {

// Gives Derived the new_copy override that every concrete change, undo record
// and certificate needs, so those classes only state what makes them differ.
template <class Derived, class Base>
class cloneable : public Base {
 public:
  using Base::Base;

  Base* new_copy() const override {
    return new Derived(static_cast<Derived const&>(*this));
  }
};

template <class Base>
class cloning_handle {
 public:
  cloning_handle() = default;
  // Stores a copy of obj; the caller keeps obj.
  explicit cloning_handle(Base const& obj) : obj_(obj.new_copy()) {}
  // Takes ownership of an object made for this handle.
  explicit cloning_handle(std::unique_ptr<Base> owned) : obj_(std::move(owned)) {}

  // An empty handle copies to an empty handle: there is nothing to new_copy.
  cloning_handle(cloning_handle const& other)
      : obj_(other.obj_ ? other.obj_->new_copy() : nullptr) {}
  cloning_handle(cloning_handle&&) noexcept = default;
  cloning_handle& operator=(cloning_handle const& other) {
    // Copy first: a throwing new_copy leaves this handle as it was, and
    // self-assignment stays harmless.
    cloning_handle copy(other);
    obj_ = std::move(copy.obj_);
    return *this;
  }
  cloning_handle& operator=(cloning_handle&&) noexcept = default;
  ~cloning_handle() = default;

  Base* get() const { return obj_.get(); }
  Base& operator*() const { return *obj_; }
  Base* operator->() const { return obj_.get(); }
  bool empty() const { return !obj_; }
  explicit operator bool() const { return static_cast<bool>(obj_); }

 private:
  std::unique_ptr<Base> obj_;
};

}  // namespace zeph
