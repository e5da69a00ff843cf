#pragma once

#include <memory>

#include "api/inference_engine.hpp"
#include "api/work_node.hpp"

namespace zeph {
class ipopt_problem;
}

namespace zeph_im {

// The local optimizer "Ipopt". Service "solve" runs Ipopt on the problem of
// the bound work node's model, with values and exact derivatives from the
// graph. Entries: "x_start" (vector of double, one value per original
// variable, required), "global" (bool, default false: the variables keep to
// the box of the work node; true: to the problem's bounds), "iterma" (int,
// iteration limit, default 3000), "maxtimereal" (int or double, seconds of
// wall-clock time, 0 for none; default 0), "maxtimecpu" (int or double,
// seconds of processor time the solve may take; default "maxtimereal"),
// "maxmemory" (int or double, MB the solve may hold beyond the program's own
// memory; default none), "provide Hessian" (bool, default true; false lets
// Ipopt approximate it).
// On success the answer's information holds "x", the local optimum (one value
// per original variable), with code 0; otherwise there is no "x" and code 1.
// The problem's structures (Jacobian and Hessian patterns, colouring,
// evaluator) and the solver are set up on the first solve and kept for the
// next ones on the same model: an engine kept for a search sets them up
// once.
// A start point where the problem or its first derivatives are not finite,
// or an evaluation that raises, ends the search that way: the solver is
// never started from such a point.
// Ipopt writes nothing on any stream.
// A solve ends without a point, within a small fraction of a second, once
// "maxtimereal" has passed or an interrupt or the alarm is noted: a large
// problem is solved in a copy of the process that is killed then. The copy
// is killed too once it holds "maxmemory", and the memory budget is then
// noted as reached (zeph_hcs::note_copy_reached_memory_budget).
// A caller passes what is left of the run's time as "maxtimereal" and its
// own cap on one solve as "maxtimecpu": a wall-clock cap would end a solve
// early whenever the machine is busy, and the search would take another
// course under load than on an idle machine; processor time hardly moves
// with the load.
// The entry "maxtimereal" of data, in seconds, as a whole number or a
// fraction (a caller's budget may end within a second); def when absent.
double time_entry(zeph::control_data const& data, double def);
// The entry "maxtimecpu" of data, in seconds; def when absent.
double processor_time_entry(zeph::control_data const& data, double def);
// The entry "maxmemory" of data, in MB; infinity when absent.
double memory_entry(zeph::control_data const& data);

class ipopt_engine : public zeph::inference_engine {
 public:
  explicit ipopt_engine(gptr<zeph::work_node> const& node);
  ~ipopt_engine() override;

  zeph::ie_return_type infer(zeph::control_data const& data) override;

  // Sets up the solver; "solve" does it itself when it was not done.
  void create_nlp();
  // Releases the solver and the problem; safe to call any number of times.
  void destroy_nlp();

  int status = 0;  // Ipopt's return status of the last solve

 private:
  struct solver;
  std::unique_ptr<solver> solver_;
  std::shared_ptr<zeph::ipopt_problem> problem_;
};

}  // namespace zeph_im
