#pragma once

#include <map>
#include <string>

#include "platform/services/gams_affine.hpp"
#include "platform/services/gams_ast.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph::gams {

// Turns expressions of a problem file into nodes of a model. Equal
// sub-expressions become one shared node.
class expression_builder {
 public:
  // variables: lower-case name -> variable node of the model; scalars:
  // lower-case name -> the constant expression it stands for.
  // A poll, when given, counts each expression built and each term of
  // the forms it adds up.
  expression_builder(model& m, const std::string& file, const std::map<std::string, model::walker>& variables,
                     const std::map<std::string, expr_ptr>& scalars, load_poll* poll = nullptr)
      : algebra_(m, poll), file_(file), variables_(variables), scalars_(scalars), poll_(poll) {}

  affine build(const expr& e);
  // As build, but leaves out the operand `skip` of a top-level sum (or the
  // whole expression when it is `skip`).
  affine build_without(const expr& e, const expr* skip);

  // Builds every term of a sum times 10^k from now on (0: as written): a
  // row of the shape integer_scale accepts, scaled so that its decimal
  // literals are integers.
  void scale_by_power_of_ten(int k) { shift_ = k; }

  affine_algebra& algebra() { return algebra_; }
  const std::string& file() const { return file_; }

 private:
  affine product(const expr& e);
  affine name(const expr& e);
  affine literal(const expr& e);
  // lo + (hi - lo) * the unit interval node kept for `key`: one per scalar
  // and one per literal below the doubles, each made once.
  affine enclosure(const interval& value, const std::string& key);

  affine_algebra algebra_;
  const std::string& file_;
  const std::map<std::string, model::walker>& variables_;
  const std::map<std::string, expr_ptr>& scalars_;
  load_poll* poll_;
  int shift_ = 0;
  std::map<std::string, model::walker> units_;
};

}  // namespace zeph::gams
