#pragma once
// Base of every inference engine: an engine is bound to one work node at a
// time and answers named services with proposed changes, never changing the
// node itself.

#include <string>
#include <vector>

#include "api/datamap.hpp"
#include "api/handles.hpp"
#include "api/ie_return_type.hpp"
#include "api/statistic_info.hpp"

namespace kelp {
class viewdbase;
}

namespace zeph {

class work_node;
class work_node_context;

class inference_engine {
 public:
  // node must outlive the engine (or its next update_engine): the engine
  // keeps the handle's address, not a copy.
  inference_engine(gptr<work_node> const& node, std::string const& name);
  virtual ~inference_engine() = default;
  inference_engine(inference_engine const&) = delete;
  inference_engine& operator=(inference_engine const&) = delete;

  // Rebinds the engine to node; answers true.
  virtual bool update_engine(gptr<work_node> const& node);
  virtual ie_return_type infer(control_data const& data);
  virtual statistic_info last_call_stat();
  virtual statistic_info cumulative_stat();

  // The bound node's context and view, read afresh on every call so that an
  // engine never holds on to what an assignment of the node has replaced.
  work_node_context* node_context() const;
  kelp::viewdbase* node_view() const;

  std::string name;
  gptr<work_node> const* wnode;
  std::vector<unsigned long long> delta_list;
  std::vector<unsigned long long> prev_delta_list;

 protected:
  // delta_list := the ids applied to the bound node; prev_delta_list keeps
  // the list of the previous binding.
  void __prep_delta_list();
};

}  // namespace zeph
