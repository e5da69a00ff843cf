#ifndef ZEPH_API_HANDLES_HPP
#define ZEPH_API_HANDLES_HPP

// Handles through which components reach the long-lived shared objects (database,
// work node, search nodes, model, search graph) without knowing how they are held.

template <class T>
class gptr {
 public:
  virtual ~gptr() {}
  virtual T& operator*() = 0;
  virtual const T& operator*() const = 0;
  virtual T* operator->() = 0;
  virtual const T* operator->() const = 0;
  virtual T* get_local_copy() = 0;
  virtual const T* get_local_copy() const = 0;
};

// A plain, non-owning handle: whoever created the target destroys it.
template <class T>
class ptr : public gptr<T> {
 public:
  ptr() : target_(nullptr) {}
  explicit ptr(T* target) : target_(target) {}
  explicit ptr(T& target) : target_(&target) {}

  T& operator*() override { return *target_; }
  const T& operator*() const override { return *target_; }
  T* operator->() override { return target_; }
  const T* operator->() const override { return target_; }
  // The target itself: a plain handle has no copy of its own to hand out.
  T* get_local_copy() override { return target_; }
  const T* get_local_copy() const override { return target_; }

 private:
  T* target_;
};

#endif
