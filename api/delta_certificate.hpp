#pragma once
// How far a proposed delta can be trusted. Every delta of an engine answer
// travels with one certificate.

#include <string>

#include "api/delta_handle.hpp"

namespace zeph {

class work_node;

class certificate_base {
 public:
  explicit certificate_base(std::string contents) : contents_(std::move(contents)) {}
  virtual ~certificate_base() = default;

  virtual certificate_base* new_copy() const = 0;
  virtual void destroy_copy(certificate_base* copy) const { delete copy; }

  virtual std::string get_contents() const { return contents_; }
  virtual bool verify(work_node const&) const { return false; }

  virtual bool operator==(certificate_base const& other) const = 0;
  // The negation of ==, unless a certificate knows better.
  virtual bool operator!=(certificate_base const& other) const { return !(*this == other); }

 protected:
  certificate_base(certificate_base const&) = default;
  certificate_base& operator=(certificate_base const&) = default;

 private:
  std::string contents_;
};

class certificate : public cloning_handle<certificate_base> {
 public:
  using cloning_handle::cloning_handle;
};

// The certificate of a delta nobody vouches for.
class no_certificate : public cloneable<no_certificate, certificate_base> {
 public:
  no_certificate() : cloneable("not certified") {}

  bool operator==(certificate_base const& other) const override {
    return get_contents() == other.get_contents();
  }
};

}  // namespace zeph
