#pragma once
// The value and interval gradient of a node of a model over a box, as the
// forward gradient walk (iderf_eval) gives them, with how far its arguments
// reach beyond where the functions are smooth. As for the constraint
// enclosures (constraint_enclosures.hpp), the results of the nodes are kept
// from the last box, per thread, model and node, and only the nodes below a
// variable whose range changed are computed again: a search asks for the
// objective's gradient on box after box, each differing from the last in a
// few variables.

#include <optional>
#include <vector>

#include "api/evaluators/iderf_eval.hpp"
#include "api/evaluators/node_value.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// The result a forward gradient walk from root over box gives (box holds one
// range per variable of m), worst raised to the reach it reports; nothing
// when the walk cannot take a flat order (a kind it does not compute flat
// lies below root), and the caller walks the graph itself.
std::optional<iderf_ret_type> kept_forward_gradient(model const& m, model::walker const& root,
                                                    std::vector<interval> const& box,
                                                    node_value::reach& worst);

}  // namespace zeph
