#pragma once
// The option sets the end-to-end tests run quistor under: every option alone,
// and combinations that between them take every value of every option
// (-geval_mode 0..2, -heval_mode 0..1, -cent_form_order 1..3,
// +/-grad_hev_prod, -cp 0..4, +/-locopt, +/-linrel).

#include <vector>

namespace zeph_test {

inline std::vector<char const*> const single_option_sets{
    "-geval_mode 1", "-geval_mode 2", "-heval_mode 1", "-cent_form_order 2",
    "-cent_form_order 3", "+grad_hev_prod", "-cp 1", "-cp 2", "-cp 3", "-cp 4", "+locopt", "-linrel",
};

// The defaults first.
inline std::vector<char const*> const combined_option_sets{
    "",
    "-grad_hev_prod -locopt -geval_mode 0 -heval_mode 0 -cent_form_order 1 -cp 0 +linrel",
    "-geval_mode 1 -heval_mode 1 -cent_form_order 3 +grad_hev_prod -cp 4 +locopt",
    "-geval_mode 2 -cent_form_order 2 -cp 3 -linrel",
    "-geval_mode 1 +grad_hev_prod -cp 2 +locopt",
    "-heval_mode 1 -cent_form_order 3 -cp 1 +grad_hev_prod",
};

// Every set, the defaults first.
inline std::vector<char const*> all_option_sets() {
  std::vector<char const*> all{combined_option_sets.front()};
  all.insert(all.end(), single_option_sets.begin(), single_option_sets.end());
  all.insert(all.end(), combined_option_sets.begin() + 1, combined_option_sets.end());
  return all;
}

}  // namespace zeph_test
