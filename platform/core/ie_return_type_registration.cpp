// Registering an engine answer's deltas with the work node's delta table.

#include <utility>

#include "api/delta_column.hpp"
#include "api/exceptions.hpp"
#include "api/ie_return_type.hpp"
#include "api/kelp_table.hpp"
#include "api/work_node.hpp"
#include "platform/core/problem_tables.hpp"

namespace zeph {

namespace {

// Calls take(delta, certificate) for every delta whose weight passes; a NaN
// weight passes, so that no proposal is lost unnoticed.
template <class Take>
void for_each_passing(ie_return_type const& answer, double threshold, Take take) {
  // The three lists are walked in step, so their sizes are compared before the first call of take;
  // a mismatch throws with nothing handed on.
  if (answer.weights.size() != answer.deltas.size() ||
      answer.certificates.size() != answer.deltas.size())
    throw api_exception(api_data_error,
                        "ie_return_type: deltas, weights and certificates differ in number");
  auto weight = answer.weights.begin();
  auto cert = answer.certificates.begin();
  for (delta const& d : answer.deltas) {
    // The negated comparison lets a NaN through, as well as a weight equal to the threshold: with
    // threshold 0.5, the weights 0.5 and NaN pass and 0.4 does not. Both iterators advance for a
    // skipped delta too, which keeps weights and certificates aligned.
    if (!(*weight++ < threshold)) take(d, *cert);
    ++cert;
  }
}

}  // namespace

// Inserts each passing delta as a row of its own and returns the new row ids in the order of the
// answer's deltas.
std::list<unsigned long long> ie_return_type::get(work_node& node, double threshold) const {
  if (node.delta_table == nullptr)
    throw api_exception(api_data_error, "ie_return_type::get: the work node has no delta table");
  std::list<unsigned long long> ids;
  for_each_passing(*this, threshold, [&](delta const& d, certificate const&) {
    // Only deltas that pass the threshold get here, so an empty one with a low weight raises
    // nothing.
    if (d.empty()) throw api_exception(api_data_error, "ie_return_type::get: empty delta in the answer");
    dbt_row row;
    row.add(delta_column_name, d);
    unsigned long long id = 0;
    if (!node.delta_table->insert(std::move(row), id))
      throw api_exception(api_data_error, "ie_return_type::get: the delta table refused a delta");
    ids.push_back(id);
  });
  return ids;
}

void ie_return_type::getd(std::list<delta>& out_deltas, std::list<certificate>& out_certificates,
                          double threshold) const {
  // Appends to both lists without clearing them, so results of several answers can be gathered;
  // the two lists grow by the same number of elements.
  for_each_passing(*this, threshold, [&](delta const& d, certificate const& c) {
    out_deltas.push_back(d);
    out_certificates.push_back(c);
  });
}

bool ie_return_type::set_information(char const* name, basic_alltype const& value, bool flag) {
  return information.sinsert(name, value, flag);
}

}  // namespace zeph
