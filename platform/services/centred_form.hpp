#pragma once
// The mean-value form: an enclosure of a function over a box from its value
// at a centre c in the box and an enclosure g of its gradient over the box,
// f(c) + sum g_i (x_i - c_i). Its overestimation shrinks with the square of
// the box's width where the natural enclosure's shrinks only with the width,
// so it is what bounds the objective over the small boxes near a minimum.

#include <vector>

#include "platform/core/interval.hpp"
#include "platform/core/model.hpp"

namespace zeph {

// fc + sum grad_i (x_i - c_i), rounded outward; the whole line when the
// form does not hold: c not in x, or fc or some grad_i empty.
interval mean_value_form(interval const& fc, std::vector<interval> const& c, std::vector<interval> const& grad,
                         std::vector<interval> const& x);

// The objective node's enclosure over box (one range per variable) by the
// mean-value form about the box's midpoint; the whole line where the
// objective is not smooth on the box (a pole, a domain edge or a jump in
// it), where neither the centre's value nor the gradient says anything
// about the values beyond.
interval centred_objective(model const& m, std::vector<interval> const& box);

}  // namespace zeph
