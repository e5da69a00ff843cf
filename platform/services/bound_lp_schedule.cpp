/*
 * Packs a variable's pause and its streak of fruitless LPs into one byte and updates them round by
 * round. A round begins with start, which loads the box's marks; due then uses up a pause round,
 * so ask it once per variable; solved records an LP that ran, and keep stores the result.
 */
#include "platform/services/bound_lp_schedule.hpp"

#include <algorithm>
#include <cmath>

namespace zeph_hcs {

namespace {

constexpr unsigned max_pause = 8;
constexpr unsigned max_streak = 15;
constexpr double worth = 1e-3;

unsigned pause_of(unsigned char m) { return m & 0x0fu; }
unsigned streak_of(unsigned char m) { return m >> 4; }
unsigned char mark(unsigned streak, unsigned pause) { return static_cast<unsigned char>(streak << 4 | pause); }

}  // namespace

void bound_lp_schedule::start(unsigned box, std::size_t variables) {
  marks_ = store_.start_of(box);
  marks_.resize(variables, 0);
}

bool bound_lp_schedule::due(std::size_t j) {
  unsigned char& m = marks_.at(j);
  if (pause_of(m) == 0) return true;
  m = mark(streak_of(m), pause_of(m) - 1);
  return false;
}

void bound_lp_schedule::solved(std::size_t j, bool moved) {
  unsigned char& m = marks_.at(j);
  if (moved) {
    m = 0;
    return;
  }
  unsigned const streak = std::min(streak_of(m) + 1, max_streak);
  // Streaks 1, 2, 3 and 4 give pauses 1, 2, 4 and 8; from 5 on, 16 is cut to 8, which fits the low
  // four bits.
  m = mark(streak, std::min(1u << std::min(streak - 1, 4u), max_pause));
}

void bound_lp_schedule::keep(unsigned box) { store_.keep(box, marks_); }

bool lp_moved(double before_lo, double before_hi, double after_lo, double after_hi) {
  if ((std::isinf(before_lo) && !std::isinf(after_lo)) || (std::isinf(before_hi) && !std::isinf(after_hi))) return true;
  double const w0 = before_hi - before_lo, w1 = after_hi - after_lo;
  // A width of 2 must fall below 1.998. A range still unbounded on the same side has not moved,
  // however far its finite end came in.
  return std::isfinite(w0) && w1 < (1.0 - worth) * w0;
}

}  // namespace zeph_hcs
