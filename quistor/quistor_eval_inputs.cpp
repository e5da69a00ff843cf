/*
 * Looks up control data by name and checks its dimensions against n before a service indexes it,
 * returning references rather than copies.
 */
#include "quistor/quistor_eval_inputs.hpp"

#include "api/exceptions.hpp"
#include "api/sparse_matrix.hpp"

namespace zeph_im::qix_input {

namespace {

// Reports bad caller data as an api_exception, apart from the engine errors that fail() raises.
[[noreturn]] void wrong_size(char const* name, std::string const& found, int n) {
  throw zeph::api_exception(zeph::api_data_error,
                            std::string("ZEPH-QUISTOR_EVAL: control data entry '") + name +
                                "' has " + found + ", expected " + std::to_string(n) + "!");
}

}  // namespace

void fail(std::string const& what) {
  throw zeph::inference_engine_exception("ZEPH-QUISTOR_EVAL: " + what);
}

std::vector<zeph::interval> const& box(zeph::control_data const& data, char const* name, int n) {
  std::vector<zeph::interval> const* v = nullptr;
  data.assign(name, v);
  if (v->size() != static_cast<std::size_t>(n))
    wrong_size(name, std::to_string(v->size()) + " entries", n);
  return *v;
}

linalg::matrix<zeph::interval> const& matrix(zeph::control_data const& data, char const* name, int n) {
  linalg::matrix<zeph::interval> const* h = nullptr;
  data.assign(name, h);
  // Both dimensions must match: a 3 x 4 matrix with n = 3 is rejected, and the message shows both.
  if (h->nrows() != n || h->ncols() != n)
    wrong_size(name, std::to_string(h->nrows()) + " x " + std::to_string(h->ncols()) + " entries",
               n);
  return *h;
}

}  // namespace zeph_im::qix_input
