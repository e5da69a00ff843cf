// The delta-id lists an engine keeps of its work node.

#include "api/exceptions.hpp"
#include "api/inference_engine.hpp"
#include "api/work_node.hpp"

namespace zeph {

void inference_engine::__prep_delta_list() {
  if (wnode->operator->() == nullptr)
    throw api_exception(api_data_error, "inference_engine: " + name + " is bound to no work node");
  std::list<unsigned long long> const& applied = (*wnode)->applied;
  delta_list.assign(applied.begin(), applied.end());
}

}  // namespace zeph
