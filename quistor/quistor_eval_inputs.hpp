#pragma once
// Reading the built-in engine's control data with the sizes its services
// rely on, and raising its own errors.

#include <string>
#include <vector>

#include "api/datamap.hpp"
#include "api/sparse_matrix.hpp"
#include "platform/core/interval.hpp"

namespace zeph_im::qix_input {

// Raises inference_engine_exception with the engine's message prefix.
[[noreturn]] void fail(std::string const& what);

// The required interval vector `name`; it must hold exactly n entries
// (api_exception, data error, otherwise).
std::vector<zeph::interval> const& box(zeph::control_data const& data, char const* name, int n);

// The required n x n sparse interval matrix `name`; an entry it does not
// store is [0,0].
linalg::matrix<zeph::interval> const& matrix(zeph::control_data const& data, char const* name, int n);

}  // namespace zeph_im::qix_input
