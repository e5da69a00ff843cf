#include "platform/services/sparse_ldlt.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <type_traits>
#include <vector>

namespace zeph {
namespace {

// The order array marks the first row of each block of order 2 by storing
// it as its bitwise complement.
int row_of(int entry) { return entry < 0 ? ~entry : entry; }
bool opens_block(int entry) { return entry < 0; }

// The coordinates of the entries within the matrix, counted from zero; fn
// is called with (row, column, entry number).
template <class F>
void for_each_entry(int n, std::span<const int> rows, std::span<const int> cols, int base, F&& fn) {
  for (std::size_t e = 0; e < rows.size(); ++e) {
    int const i = rows[e] - base, j = cols[e] - base;
    if (i >= 0 && j >= 0 && i < n && j < n) fn(i, j, e);
  }
}

using adjacency = std::vector<std::vector<int>>;

// Each row's neighbours in the matrix's graph, sorted, without itself.
adjacency graph_of(int n, std::span<const int> rows, std::span<const int> cols, int base) {
  adjacency adj(static_cast<std::size_t>(n));
  for_each_entry(n, rows, cols, base, [&](int i, int j, std::size_t) {
    if (i == j) return;
    adj[i].push_back(j);
    adj[j].push_back(i);
  });
  for (auto& a : adj) {
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
  }
  return adj;
}

// Where each kind of row begins, and which multiplier's row each slack's
// row is paired with: Ipopt puts the inequalities' multipliers after the
// equalities', in the order of their slacks. The pairing holds only when
// each slack's row has no neighbour but its multiplier's; otherwise the
// slacks are eliminated one by one after the multipliers.
struct row_kinds {
  int slacks_from, multipliers_from, paired_from;
  bool paired;

  row_kinds(adjacency const& adj, newton_system_rows const& blocks) {
    int const n = static_cast<int>(adj.size());
    int const multipliers = std::clamp(blocks.multipliers, 0, n);
    int const slacks = std::clamp(blocks.slacks, 0, std::min(multipliers, n - multipliers));
    multipliers_from = n - multipliers;
    slacks_from = multipliers_from - slacks;
    paired_from = n - slacks;
    paired = true;
    for (int s = slacks_from; s < multipliers_from; ++s)
      paired = paired && adj[s].size() == 1 && adj[s][0] == partner(s);
  }
  bool is_slack(int v) const { return v >= slacks_from && v < multipliers_from; }
  int partner(int slack) const { return paired_from + (slack - slacks_from); }
  // The slack eliminated with a multiplier, or -1.
  int slack_of(int multiplier) const {
    return paired && multiplier >= paired_from ? slacks_from + (multiplier - paired_from) : -1;
  }
  // Variables first, multipliers next, unpaired slacks last.
  int tier(int v) const { return v < slacks_from ? 0 : v >= multipliers_from ? 1 : 2; }
};

// The rows left when the variables' rows are all eliminated, each with its
// neighbours in the elimination graph then: the rows it reaches in the
// matrix's graph through eliminated rows alone.
void neighbours_after_variables(adjacency const& graph, std::vector<char> const& gone, adjacency& adj) {
  int const n = static_cast<int>(graph.size());
  std::vector<int> seen(static_cast<std::size_t>(n), -1), stack;
  for (int v = 0; v < n; ++v) {
    if (gone[v]) continue;
    adj[v].clear();
    seen[v] = v;
    stack.assign(1, v);
    while (!stack.empty()) {
      int const w = stack.back();
      stack.pop_back();
      for (int const u : graph[w]) {
        if (seen[u] == v) continue;
        seen[u] = v;
        if (gone[u]) stack.push_back(u);
        else adj[v].push_back(u);
      }
    }
    std::sort(adj[v].begin(), adj[v].end());
  }
}

// Minimum degree on the elimination graph itself: eliminating a row joins
// its remaining neighbours into a clique. The systems this serves have
// little fill (their callers refuse those that fill in much), for which the
// plain graph is quick enough; ties go to the lower row, so the order is reproducible. A
// paired multiplier's slack follows it at once, the two making a block.
// While variables' rows are eliminated only theirs are kept up to date:
// a constraint's row may hold every variable, and merging it at each
// elimination would cost its length each time. The other rows' neighbours
// are found once the variables are gone. A row's neighbours when it is
// eliminated are its column of L, which costs the factorization some c^2 / 2
// multiply-adds for c of them: the order stops, returning false, as soon as
// those pass largest_work, before its own work (which grows with them) runs
// long on a system that fills in.
bool minimum_degree(adjacency const& graph, row_kinds const& kinds, double largest_work, std::span<int> order) {
  int const n = static_cast<int>(graph.size());
  adjacency adj = graph;
  using key = std::tuple<int, std::size_t, int>;  // tier, degree, row
  std::priority_queue<key, std::vector<key>, std::greater<>> queue;
  auto const enqueue = [&](int v) {
    if (!(kinds.paired && kinds.is_slack(v))) queue.emplace(kinds.tier(v), adj[v].size(), v);
  };
  for (int v = 0; v < n; ++v) enqueue(v);
  std::vector<char> gone(static_cast<std::size_t>(n), 0);
  std::vector<int> merged;
  bool variables_left = true;
  double work = 0.0;
  auto const eliminate = [&](int v) {
    gone[v] = 1;
    std::vector<int> const clique = std::move(adj[v]);
    work += 0.5 * static_cast<double>(clique.size()) * static_cast<double>(clique.size());
    for (int const u : clique) {
      if (variables_left && kinds.tier(u) != 0) continue;
      merged.clear();
      std::set_union(adj[u].begin(), adj[u].end(), clique.begin(), clique.end(), std::back_inserter(merged));
      std::erase_if(merged, [&](int w) { return w == u || gone[w]; });
      adj[u].swap(merged);
      enqueue(u);
    }
  };
  for (int k = 0; k < n;) {
    auto const [tier, degree, v] = queue.top();
    queue.pop();
    if (variables_left && tier != 0) {
      variables_left = false;
      neighbours_after_variables(graph, gone, adj);
      queue = {};
      for (int u = 0; u < n; ++u)
        if (!gone[u]) enqueue(u);
      continue;
    }
    if (gone[v] || degree != adj[v].size()) continue;  // an outdated key
    int const slack = kinds.slack_of(v);
    order[k++] = slack < 0 ? v : ~v;
    eliminate(v);
    if (slack >= 0) {
      order[k++] = slack;
      eliminate(slack);
    }
    if (work > largest_work) return false;
  }
  return true;
}

// The columns of row k's entries, added to pattern and flagged as the walk
// from column i up the elimination tree meets them; the second column of a
// block brings in the first, whose entries the block's pivot needs too.
// While the tree is being found (the parents can be written), a column
// without a parent yet gets k. Returns the number added, in the order met.
template <class Int>
int climb(int i, int k, Int* parent, int const* order, int* flag, int* pattern) {
  int len = 0;
  for (; i < k && flag[i] != k; i = parent[i]) {
    if (i > 0 && opens_block(order[i - 1]) && flag[i - 1] != k) {
      pattern[len++] = i - 1;
      flag[i - 1] = k;
    }
    pattern[len++] = i;
    flag[i] = k;
    if constexpr (!std::is_const_v<Int>)
      if (parent[i] == -1) parent[i] = k;
  }
  return len;
}

// Where the parts of a factor lie in its integer array: its order, the
// first entry of each column of L, the rows of L's entries, and, for the
// factorization alone, the matrix's upper triangle in the elimination order
// by columns and three work arrays.
struct integer_layout {
  int n;
  long entries, nz;
  long order() const { return 2; }
  long column_starts() const { return order() + n; }
  long factor_rows() const { return column_starts() + n + 1; }
  long matrix_starts() const { return factor_rows() + entries; }
  long matrix_rows() const { return matrix_starts() + n + 1; }
  long flags() const { return matrix_rows() + nz; }
  long pattern() const { return flags() + n; }
  long filled() const { return pattern() + n; }
  long room() const { return filled() + n; }
};

// And in its real array: L's entries, D's diagonal and the entries below it
// (nonzero in blocks of order 2 only), a work vector and the matrix's upper
// triangle.
struct real_layout {
  int n;
  long entries, nz;
  long factor() const { return 0; }
  long pivots() const { return entries; }
  long off_pivots() const { return pivots() + n; }
  long work() const { return off_pivots() + n; }
  long matrix() const { return work() + n; }
  long room() const { return matrix() + nz; }
};

// Where the factor's own parts lie, the ones the solve reads: the order,
// L's column starts, rows and entries, D's diagonal and the entries below it.
template <class Int, class Real>
struct factor_parts {
  Int* order;
  Int* column_starts;
  Int* rows;
  Real* entries;
  Real* pivots;
  Real* off_pivots;
};

template <class Int, class Real>
factor_parts<Int, Real> parts_of(Int* integers, Real* reals, integer_layout const& il, real_layout const& rl) {
  return {integers + il.order(),  integers + il.column_starts(), integers + il.factor_rows(),
          reals + rl.factor(),    reals + rl.pivots(),           reals + rl.off_pivots()};
}

// x D^-1 for the block of order 2 [[a, b], [b, c]] with determinant det.
std::pair<double, double> block_solve(double a, double b, double c, double det, double x0, double x1) {
  return {(x0 * c - x1 * b) / det, (x1 * a - x0 * b) / det};
}

}  // namespace

long analyse_sparse_ldlt(int n, std::span<const int> rows, std::span<const int> cols, int base,
                         newton_system_rows const& blocks, double largest_work, sparse_ldlt_shape const& shape) {
  adjacency const adj = graph_of(n, rows, cols, base);
  if (!minimum_degree(adj, row_kinds(adj, blocks), largest_work, shape.order)) return -1;
  std::vector<int> position(static_cast<std::size_t>(n)), flag(static_cast<std::size_t>(n)),
      path(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) position[row_of(shape.order[k])] = k;
  // The elimination tree and L's column counts: row k of L has an entry in
  // each column on the tree's paths from the columns of A's entries left of
  // the diagonal up to k.
  long entries = 0;
  for (int k = 0; k < n; ++k) {
    shape.parent[k] = -1;
    shape.counts[k] = 0;
    flag[k] = k;
    for (int const w : adj[row_of(shape.order[k])]) {
      int const len = climb(position[w], k, shape.parent.data(), shape.order.data(), flag.data(), path.data());
      for (int t = 0; t < len; ++t) ++shape.counts[path[t]];
      entries += len;
    }
  }
  return entries;
}

long sparse_ldlt_integer_room(int n, long nz, long factor_entries) {
  return integer_layout{n, factor_entries, nz}.room();
}

long sparse_ldlt_real_room(int n, long nz, long factor_entries) { return real_layout{n, factor_entries, nz}.room(); }

sparse_ldlt_outcome factor_sparse_ldlt(int n, std::span<const int> rows, std::span<const int> cols, int base,
                                       std::span<const double> values, sparse_ldlt_shape_view const& shape,
                                       double largest_multiplier, int* integers, double* reals) {
  long entries = 0;
  for (int k = 0; k < n; ++k) entries += shape.counts[k];
  integer_layout const il{n, entries, static_cast<long>(rows.size())};
  real_layout const rl{n, entries, static_cast<long>(rows.size())};
  integers[0] = n;
  integers[1] = static_cast<int>(entries);
  auto const [order, lp, li, lx, d, e] = parts_of(integers, reals, il, rl);
  int* const ap = integers + il.matrix_starts();
  int* const ai = integers + il.matrix_rows();
  int* const flag = integers + il.flags();
  int* const pattern = integers + il.pattern();
  int* const filled = integers + il.filled();
  double* const y = reals + rl.work();
  double* const ax = reals + rl.matrix();

  std::copy(shape.order.begin(), shape.order.end(), order);
  lp[0] = 0;
  for (int k = 0; k < n; ++k) lp[k + 1] = lp[k] + shape.counts[k];
  // The upper triangle in the elimination order, column by column; the
  // pattern array holds each row's position meanwhile.
  for (int k = 0; k < n; ++k) pattern[row_of(order[k])] = k;
  std::fill(ap, ap + n + 1, 0);
  for_each_entry(n, rows, cols, base, [&](int i, int j, std::size_t) { ++ap[std::max(pattern[i], pattern[j]) + 1]; });
  for (int k = 0; k < n; ++k) ap[k + 1] += ap[k];
  std::copy(ap, ap + n, filled);
  for_each_entry(n, rows, cols, base, [&](int i, int j, std::size_t at) {
    int const pi = pattern[i], pj = pattern[j];
    int const p = filled[std::max(pi, pj)]++;
    ai[p] = std::min(pi, pj);
    ax[p] = values[at];
  });

  // Row k of L by a sparse triangular solve along the elimination tree: y
  // gathers L^-1 times A's column k, whose entry in column i, divided by D,
  // is L's entry (k, i).
  sparse_ldlt_outcome outcome{true, 0};
  double const unit = std::numeric_limits<double>::epsilon();
  auto const multiplier_fits = [&](double l) { return std::fabs(l) <= largest_multiplier; };
  std::fill(y, y + n, 0.0);
  std::fill(e, e + n, 0.0);
  for (int k = 0; k < n; ++k) {
    int top = n;
    flag[k] = k;
    filled[k] = 0;
    for (int p = ap[k]; p < ap[k + 1]; ++p) {
      y[ai[p]] += ax[p];
      int len = climb(ai[p], k, shape.parent.data(), order, flag, pattern);
      while (len > 0) pattern[--top] = pattern[--len];
    }
    double pivot = y[k];
    double magnitude = std::fabs(pivot);
    y[k] = 0.0;
    // The columns in an order that puts each after those below it in the
    // tree, and so a block's first column before its second.
    for (; top < n; ++top) {
      int const i = pattern[top];
      double const yi = y[i];
      int const end = lp[i] + filled[i];
      for (int p = lp[i]; p < end; ++p) y[li[p]] -= lx[p] * yi;
      li[end] = k;
      ++filled[i];
      if (opens_block(order[i])) {
        if (i + 1 == k) {  // the block's own entry below its diagonal
          e[i] = yi;
          lx[end] = 0.0;
          y[i] = 0.0;
        }
        continue;  // the block is done at its second column
      }
      y[i] = 0.0;
      if (i > 0 && opens_block(order[i - 1])) {
        int const f = i - 1;
        double const yf = y[f];
        y[f] = 0.0;
        double const det = d[f] * d[i] - e[f] * e[f];
        auto const [lf, li_] = block_solve(d[f], e[f], d[i], det, yf, yi);
        if (!multiplier_fits(lf) || !multiplier_fits(li_)) return {};
        lx[lp[f] + filled[f] - 1] = lf;
        lx[end] = li_;
        pivot -= lf * yf + li_ * yi;
        magnitude += std::fabs(lf * yf) + std::fabs(li_ * yi);
        continue;
      }
      double const multiplier = yi / d[i];
      if (!multiplier_fits(multiplier)) return {};
      lx[end] = multiplier;
      pivot -= multiplier * yi;
      magnitude += std::fabs(multiplier * yi);
    }
    d[k] = pivot;
    // A block's first pivot may be anything, zero included; its
    // determinant decides.
    if (opens_block(order[k])) continue;
    if (k > 0 && opens_block(order[k - 1])) {
      double const det = d[k - 1] * pivot - e[k - 1] * e[k - 1];
      if (!(std::fabs(det) > n * unit * (std::fabs(d[k - 1]) * magnitude + e[k - 1] * e[k - 1]))) return {};
      // Eigenvalues of opposite signs, or both of the trace's sign.
      outcome.negative += det < 0.0 ? 1 : d[k - 1] + pivot < 0.0 ? 2 : 0;
      continue;
    }
    // What is left of a pivot within n units in the last place of what was
    // subtracted from it is rounding error.
    if (!(std::fabs(pivot) > n * unit * magnitude)) return {};
    if (pivot < 0.0) ++outcome.negative;
  }
  return outcome;
}

void solve_sparse_ldlt(int const* integers, double const* reals, double* rhs, double* work) {
  int const n = integers[0];
  integer_layout const il{n, integers[1], 0};
  real_layout const rl{n, integers[1], 0};
  auto const [order, lp, li, lx, d, e] = parts_of(integers, reals, il, rl);
  for (int k = 0; k < n; ++k) work[k] = rhs[row_of(order[k])];
  for (int j = 0; j < n; ++j) {
    double const x = work[j];
    if (x != 0.0)
      for (int p = lp[j]; p < lp[j + 1]; ++p) work[li[p]] -= lx[p] * x;
  }
  for (int j = 0; j < n; ++j) {
    if (opens_block(order[j])) {
      double const det = d[j] * d[j + 1] - e[j] * e[j];
      std::tie(work[j], work[j + 1]) = block_solve(d[j], e[j], d[j + 1], det, work[j], work[j + 1]);
      ++j;
    } else {
      work[j] /= d[j];
    }
  }
  for (int j = n - 1; j >= 0; --j) {
    double s = work[j];
    for (int p = lp[j]; p < lp[j + 1]; ++p) s -= lx[p] * work[li[p]];
    work[j] = s;
  }
  for (int k = 0; k < n; ++k) rhs[row_of(order[k])] = work[k];
}

}  // namespace zeph
