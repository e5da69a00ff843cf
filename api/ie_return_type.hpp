#pragma once
// An engine's answer to one service request: a state text and code, named
// results, and proposed deltas with their weights and certificates.

#include <list>
#include <string>
#include <utility>

#include "api/basic_alltype.hpp"
#include "api/datamap.hpp"
#include "api/delta.hpp"
#include "api/delta_certificate.hpp"

namespace zeph {

class work_node;

class ie_return_type {
 public:
  explicit ie_return_type(std::string state = "SUCCESS", int code = 0)
      : state(std::move(state)), code(code) {}
  virtual ~ie_return_type() = default;
  ie_return_type(ie_return_type const&) = default;
  ie_return_type(ie_return_type&&) = default;
  ie_return_type& operator=(ie_return_type const&) = default;
  ie_return_type& operator=(ie_return_type&&) = default;

  // Appends a copy of *p.first with weight p.second and an uncertified
  // certificate; the caller keeps p.first.
  ie_return_type& operator+=(std::pair<delta_base*, double> const& p);
  // The same for a delta the answer takes over (no copy is made).
  void add(delta d, double weight);

  // Registers every delta whose weight is not below threshold in the node's
  // delta table and answers the new delta ids in answer order. Throws
  // api_exception (type 1) when the node has no delta table.
  std::list<unsigned long long> get(work_node& node, double threshold) const;
  // Appends the deltas whose weight is not below threshold, and their
  // certificates, to the caller's lists.
  void getd(std::list<delta>& out_deltas, std::list<certificate>& out_certificates,
            double threshold) const;

  // Stores value under name in information; answers what the map's insertion
  // answers.
  bool set_information(char const* name, basic_alltype const& value, bool flag);

  std::string state;
  int code;
  info_contents information;
  std::list<delta> deltas;
  std::list<double> weights;
  std::list<certificate> certificates;
  std::list<unsigned long long> delta_ids;
};

}  // namespace zeph
