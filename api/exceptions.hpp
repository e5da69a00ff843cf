#ifndef ZEPH_API_EXCEPTIONS_HPP
#define ZEPH_API_EXCEPTIONS_HPP

#include <exception>
#include <string>

namespace zeph {

// Failure codes; held in an int so that callers may pass any code they agree on.
// type_str() names them from one table (platform/core/api_exception.cpp).
enum api_exception_type : int {
  api_data_error = 1,          // a value of the wrong kind or out of range, inconsistent data
  api_programming_error = 2,   // an expression-node kind outside the table of kinds
  api_delta_error = 4,         // a delta built from data that do not fit together
  api_hook_error = 5,          // a comparison hook cannot fill its columns
  api_missing_parameter = 6,   // a required control data entry is missing or empty
  api_engine_error = 7,        // an engine cannot serve a request
  api_not_implemented = 13,    // something not yet implemented
  api_strategy_error = 14,     // a regularity or strategy error
};

// The one exception family of the environment: a code telling the kind of failure
// and a message telling the detail. The message is built by the raising code.
class api_exception : public std::exception {
 public:
  api_exception(api_exception_type t, const std::string& msg) : text_(msg), code_(t) {}
  // A null text is taken as an empty message rather than undefined behaviour.
  api_exception(api_exception_type t, const char* msg) : text_(msg ? msg : ""), code_(t) {}

  ~api_exception() override;  // out of line: anchors the class in the core library

  const char* what() const noexcept override { return text_.c_str(); }
  virtual api_exception_type type() const { return code_; }
  virtual std::string type_str() const;
  virtual std::string message() const { return text_; }

 private:
  std::string text_;
  api_exception_type code_;
};

// Something the system does not implement (yet).
class nyi_exception : public api_exception {
 public:
  explicit nyi_exception(const char* msg) : api_exception(api_not_implemented, msg) {}
  explicit nyi_exception(const std::string& msg) : api_exception(api_not_implemented, msg) {}
};

// An engine refuses a request it cannot serve.
class inference_engine_exception : public api_exception {
 public:
  explicit inference_engine_exception(const char* msg) : api_exception(api_engine_error, msg) {}
  explicit inference_engine_exception(const std::string& msg)
      : api_exception(api_engine_error, msg) {}
};

}  // namespace zeph

#endif
