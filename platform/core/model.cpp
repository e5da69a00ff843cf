/*
 * Keeps an expression graph whose nodes sit in numbered slots, with the entry at 0 and the exit at
 * 1. A new node gets its number from install; link and hang_on_entry then keep both ends of its
 * edges in step. A node used as an operand leaves the entry again unless it is a constraint or the
 * objective. Constants and shared_nary look up a bit-exact key before they build. Freed node and
 * constraint numbers wait in heaps for reuse, and changes to slots or edges draw a new version
 * from a counter shared by all models.
 */
#include "platform/core/model.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "api/exceptions.hpp"

namespace zeph {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

[[noreturn]] void data_error(const std::string& msg) { throw api_exception(api_data_error, msg); }

// Compares by bit pattern and not by value, so 0.0 and -0.0 give different signatures.
void append_bits(std::string& out, double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  out.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

}  // namespace

// The kind comes first, so an int 3 and a double 3.0 differ although both append the same eight
// bytes. Vectors need no length, as the size of the string shows it: two ints give 1 + 16 = 17
// bytes. Other kinds have no signature, and shared_nary then builds a node that is not shared.
std::optional<std::string> params_signature(const basic_alltype& p) {
  std::string sig(1, static_cast<char>(p.kind()));
  switch (p.kind()) {
    case alltype_double: append_bits(sig, p.nd()); break;
    case alltype_int: append_bits(sig, p.nn()); break;
    case alltype_interval:
      append_bits(sig, p.ni().inf());
      append_bits(sig, p.ni().sup());
      break;
    case alltype_double_vector:
      for (double d : p.d()) append_bits(sig, d);
      break;
    case alltype_int_vector:
      for (int n : p.n()) append_bits(sig, n);
      break;
    case alltype_interval_vector:
      for (const interval& x : p.i()) {
        append_bits(sig, x.inf());
        append_bits(sig, x.sup());
      }
      break;
    default: return std::nullopt;
  }
  return sig;
}

namespace {

// A sum or linear form over variables alone, or a variable itself.
bool linear_in_variables(const expression_node& n) {
  if (n.function_type == EXPRINFO_VARIABLE || n.function_type == EXPRINFO_LIN) return true;
  if (n.function_type != EXPRINFO_SUM && n.function_type != EXPRINFO_LINEAR) return false;
  // Looks one level down only: a sum that holds another sum gives false.
  return std::all_of(n.child_nodes().begin(), n.child_nodes().end(), [](const expression_node* c) {
    return c->function_type == EXPRINFO_VARIABLE;
  });
}

// One sequence for all models, so that no two graph states share a version.
std::atomic<std::uint64_t> last_graph_version{0};

// nary and shared_nary both fill in missing parameters from here, so leaving them out and spelling
// out the default lead to the same shared node.
basic_alltype default_params(int type) { return basic_alltype(type == EXPRINFO_PROD ? 1.0 : 0.0); }

}  // namespace

// Packs the type, two lengths, the children, the coefficients and the signature into 64-bit words.
// The lengths keep the parts from running into each other, and the signature's also tells real
// zero bytes from the padding of its last word. Two children with one double parameter take 3 + 2
// + 2 + 2 = 9 words, since the 9 signature bytes need two.
model::share_key model::make_share_key(int type, const std::vector<unsigned>& children,
                                       const std::vector<double>& coeffs, const std::string& signature) {
  share_key key;
  key.reserve(3 + children.size() + coeffs.size() + (signature.size() + 7) / 8);
  key.push_back(static_cast<std::uint32_t>(type));
  key.push_back(children.size());
  key.push_back(signature.size());
  key.insert(key.end(), children.begin(), children.end());
  for (double c : coeffs) key.push_back(std::bit_cast<std::uint64_t>(c));
  for (std::size_t i = 0; i < signature.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, signature.data() + i, std::min<std::size_t>(8, signature.size() - i));
    key.push_back(word);
  }
  return key;
}

std::size_t model::share_key_hash::operator()(const share_key& k) const {
  std::uint64_t h = 0;
  // Node numbers and coefficient bits differ in few bits: every value is
  // stirred through all bits of the hash (the splitmix64 finalizer).
  for (std::uint64_t v : k) {
    // The hash so far enters each step, so the order of the values counts as well as the values.
    std::uint64_t z = h + 0x9e3779b97f4a7c15ULL + v;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    h = z ^ (z >> 31);
  }
  return h;
}

// The order matters: the first node gets number 0 and the second 1, and the rest of the model
// relies on these as entry and exit.
model::model() {
  graph_changed();
  new_node(EXPRINFO_GHOST);  // entry
  new_node(EXPRINFO_GHOST);  // exit
}

model::~model() = default;

void model::node_out_of_range(unsigned num) const {
  data_error("model: node number " + std::to_string(num) + " out of range (" + std::to_string(nodes_.size()) +
             " nodes)");
}

// The increment is atomic and returns its own result, so models changed at the same time on
// different threads still get different versions.
void model::graph_changed() { graph_version_ = ++last_graph_version; }

// Takes over the node and gives it a number: the largest freed one if there is any, else the next
// new one. With 4 and 7 freed, 7 goes first. The nodes are held by pointer, so the reference
// returned stays good when nodes_ grows.
expression_node& model::install(std::unique_ptr<expression_node> n) {
  graph_changed();
  if (freed_nodes_.empty()) {
    n->node_num = static_cast<unsigned>(nodes_.size());
    nodes_.push_back(std::move(n));
    return *nodes_.back();
  }
  std::pop_heap(freed_nodes_.begin(), freed_nodes_.end());
  const unsigned num = freed_nodes_.back();
  freed_nodes_.pop_back();
  n->node_num = num;
  nodes_[num] = std::move(n);  // the filler goes
  return *nodes_[num];
}

expression_node& model::new_node(int type) {
  auto n = std::make_unique<expression_node>();
  n->function_type = type;
  return install(std::move(n));
}

// Puts an empty node into the slot, so that loops over nodes_ never meet a null pointer. is_freed
// knows it by its ghost type and missing edges, so a default expression_node has to be a ghost.
// The old node is destroyed here; edges to it must be gone before the call.
void model::free_node_slot(unsigned num) {
  graph_changed();
  auto filler = std::make_unique<expression_node>();
  filler->node_num = num;
  freed_nodes_.reserve(freed_nodes_.size() + 1);  // nothing can fail after the slot changes
  nodes_[num] = std::move(filler);
  freed_nodes_.push_back(num);
  std::push_heap(freed_nodes_.begin(), freed_nodes_.end());
}

bool model::is_freed(unsigned num) const {
  // The entry and exit are ghosts too, and without edges in a new model, so they are ruled out by
  // number.
  if (num < 2 || num >= nodes_.size()) return false;
  const expression_node& n = *nodes_[num];
  return n.function_type == EXPRINFO_GHOST && n.parents_.empty() && n.children_.empty();
}

void model::check_owned(walker w, const char* where) const {
  // Compares the address in the slot and not just the number, since a node of another model can
  // have the same number. The tests run in this order so that an empty walker is not read and the
  // index is in range.
  if (w.empty() || w->node_num >= nodes_.size() || nodes_[w->node_num].get() != w.get())
    data_error(std::string(where) + ": the node does not belong to this model");
  if (w->node_num < 2)
    data_error(std::string(where) + ": the entry and exit nodes cannot be used as operands");
}

// Adds one edge to both lists and renews both counts. A child used twice, as in x times x, gets
// its parent listed twice. Coefficients are left to the caller. Edges from the entry go through
// hang_on_entry, which also records the place.
void model::link(expression_node& parent, expression_node& child) {
  graph_changed();
  parent.children_.push_back(&child);
  parent.n_children = static_cast<unsigned>(parent.children_.size());
  child.parents_.push_back(&parent);
  child.n_parents = static_cast<unsigned>(child.parents_.size());
}

// Constraints and the objective stay below the entry node for good; other
// nodes only while nothing else refers to them.
bool model::is_anchor(const expression_node& n) const {
  return node_to_constraint_.count(n.node_num) != 0 ||
         (!objective_.empty() && objective_.get() == &n);
}

void model::unlink_from_entry(expression_node& child) {
  if (child.entry_place_ == expression_node::not_on_entry || is_anchor(child)) return;
  graph_changed();
  expression_node& entry_node = *nodes_[0];
  // One erase is enough, as hang_on_entry refuses a node that is already there. With children a,
  // b, c on the entry, unlinking b leaves a, null, c: the places 0 and 2 of a and c still hold,
  // while the count and the coefficients drop to two.
  child.parents_.erase(std::find(child.parents_.begin(), child.parents_.end(), &entry_node));
  child.n_parents = static_cast<unsigned>(child.parents_.size());
  // The place is emptied, not erased: the entry closes its empty places at
  // the next read of its children, keeping the order of the others. Every
  // coefficient of the entry is 1, so dropping the last one keeps them in
  // step with the children.
  entry_node.children_[child.entry_place_] = nullptr;
  child.entry_place_ = expression_node::not_on_entry;
  ++entry_node.unlinked_children_;
  entry_node.coeffs.pop_back();
  --entry_node.n_children;
}

void model::hang_on_entry(expression_node& root) {
  if (root.entry_place_ != expression_node::not_on_entry) return;
  graph_changed();
  expression_node& entry_node = *nodes_[0];
  // The place counts the emptied places as well, so it comes from the list and not from
  // n_children, which counts only the children still there.
  root.entry_place_ = static_cast<unsigned>(entry_node.children_.size());
  entry_node.children_.push_back(&root);
  entry_node.coeffs.push_back(1.0);
  ++entry_node.n_children;
  root.parents_.push_back(&entry_node);
  root.n_parents = static_cast<unsigned>(root.parents_.size());
}

// A variable is linked to the exit as its child and starts below the entry. Its index is its
// position in variables_, separate from its node number.
model::walker model::add_variable(const std::string& name, const interval& bounds,
                                  unsigned property) {
  const int index = static_cast<int>(variables_.size());
  expression_node& v = new_node(EXPRINFO_VARIABLE);
  v.params = basic_alltype(index);
  v.bounds = bounds;
  v.sem.property = property;
  v.var_indicator = variable_indicator(index + 1);
  v.var_indicator.set(index, index + 1);
  link(v, *nodes_[1]);
  v.coeffs.push_back(1.0);
  hang_on_entry(v);
  variables_.push_back(&v);
  if (!name.empty()) {
    // The names grow only when a named variable arrives, so the list can be shorter than
    // variables_. If only variable 0 of three has a name, it has one element.
    variable_names_.resize(variables_.size());
    variable_names_.back() = name;
  }
  start_point_.resize(variables_.size(), 0.0);
  // The matrix has one column per variable. Adding the variables before the linear forms saves a
  // rebuild for each.
  if (!linear_rows_.empty()) rebuild_linear_forms();
  return walker(&v);
}

void model::set_anchor(unsigned index, double a) {
  var(index);
  if (!std::isfinite(a)) data_error("model: an anchor must be finite");
  // Grows only up to the highest index set, with zeros in the gaps: setting index 3 first gives
  // four elements, the first three 0.0.
  if (anchors_.size() <= index) anchors_.resize(index + 1, 0.0);
  anchors_[index] = a;
}

// Fills up to the index asked for: asking for 3 when only variable 0 exists adds 1, 2 and 3,
// unnamed and unbounded.
model::walker model::variable(unsigned index) {
  while (variables_.size() <= index) add_variable("", interval(-inf, inf), 0);
  return walker(variables_[index]);
}

void model::variable_out_of_range(unsigned index) const {
  data_error("model: variable " + std::to_string(index) + " out of range (" + std::to_string(variables_.size()) +
             " variables)");
}

// One node per bit pattern, so 0.0 and -0.0 are two constants.
model::walker model::constant(double v) {
  if (std::isnan(v)) data_error("model: a constant cannot be NaN");
  const auto key = std::bit_cast<std::uint64_t>(v);
  if (auto it = constants_.find(key); it != constants_.end()) return walker(nodes_[it->second].get());
  expression_node& c = new_node(EXPRINFO_CONSTANT);
  c.params = basic_alltype(v);
  c.bounds = interval(v, v);
  link(c, *nodes_[1]);
  c.coeffs.push_back(1.0);
  hang_on_entry(c);
  constants_.emplace(key, c.node_num);
  return walker(&c);
}

model::walker model::nary(const std::vector<walker>& children, int type,
                          const std::vector<double>& coeffs, const basic_alltype& params) {
  if (children.empty()) data_error("model::nary: a node needs at least one child");
  if (!coeffs.empty() && coeffs.size() != children.size())
    data_error("model::nary: " + std::to_string(coeffs.size()) + " coefficients for " +
               std::to_string(children.size()) + " children");
  // The arguments are checked before anything is built, so a refused call changes nothing.
  for (const walker& c : children) check_owned(c, "model::nary");
  for (double c : coeffs)
    if (std::isnan(c)) data_error("model::nary: a coefficient cannot be NaN");

  // Filled before it gets a number, so that a failing allocation leaves
  // the model as it was.
  auto fresh = std::make_unique<expression_node>();
  fresh->function_type = type;
  fresh->coeffs = coeffs.empty() ? std::vector<double>(children.size(), 1.0) : coeffs;
  fresh->params = params.empty() ? default_params(type) : params;
  // The node depends on each variable that one of its children depends on.
  for (const walker& c : children) fresh->var_indicator |= c->var_indicator;
  expression_node& n = install(std::move(fresh));
  hang_on_entry(n);
  for (const walker& c : children) link(n, *c);
  // Runs after the linking, so a child has its new parent before it leaves the entry. A child
  // listed twice is skipped the second time, and constraints and the objective stay.
  for (const walker& c : children) unlink_from_entry(*c);
  return walker(&n);
}

// Removes a node that nothing but the entry refers to. The tests come before the first change, so
// a refusal leaves the graph as it was.
void model::remove_node(walker node) {
  check_owned(node, "model::remove_node");
  expression_node& n = *node;
  const std::string what = "model::remove_node: node " + std::to_string(n.node_num);
  if (is_freed(n.node_num)) data_error(what + " was removed before");
  if (n.function_type == EXPRINFO_VARIABLE) data_error(what + " is a variable");
  if (is_anchor(n)) data_error(what + " is a constraint or the objective");
  for (const expression_node* p : n.parents_)
    if (p != nodes_[0].get())
      data_error(what + " is still a child of node " + std::to_string(p->node_num));
  unlink_from_entry(n);
  for (expression_node* c : n.children_) {
    // Erases one parent entry per edge; a child used twice loses both over two rounds.
    c->parents_.erase(std::find(c->parents_.begin(), c->parents_.end(), &n));
    c->n_parents = static_cast<unsigned>(c->parents_.size());
    // A child left without parents goes back below the entry so that it stays reachable. The exit
    // is excluded by its number.
    if (c->parents_.empty() && c->node_num >= 2) hang_on_entry(*c);
  }
  // Sharing must not hand out the freed number as the old node.
  if (n.function_type == EXPRINFO_CONSTANT) {
    const auto it = constants_.find(std::bit_cast<std::uint64_t>(n.params.nd()));
    // The number is compared too, so that the entry of another node with the same value survives.
    if (it != constants_.end() && it->second == n.node_num) constants_.erase(it);
  }
  // Scans the whole table, because a node does not keep its key. Keys that list this node as a
  // child are already gone: their nodes had to be removed first.
  std::erase_if(shared_, [&](const auto& entry) { return entry.second == n.node_num; });
  free_node_slot(n.node_num);
}

// Returns the existing node when type, children, coefficients and parameters all agree bit for
// bit. The order of the children counts, so x + y and y + x are two nodes.
model::walker model::shared_nary(const std::vector<walker>& children, int type,
                                 const std::vector<double>& coeffs, const basic_alltype& params) {
  const basic_alltype p = params.empty() ? default_params(type) : params;
  const auto sig = params_signature(p);
  if (!sig || children.empty()) return nary(children, type, coeffs, p);
  std::vector<unsigned> nums;
  for (const walker& c : children) {
    check_owned(c, "model::shared_nary");
    nums.push_back(c->node_num);
  }
  // Spelled out before the key is made, so that missing coefficients and a list of ones match.
  const std::vector<double> cs = coeffs.empty() ? std::vector<double>(children.size(), 1.0) : coeffs;
  share_key key = make_share_key(type, nums, cs, *sig);
  if (auto it = shared_.find(key); it != shared_.end()) return walker(nodes_[it->second].get());
  walker w = nary(children, type, cs, p);
  // Entered only after nary has succeeded, so a throw leaves no key without a node.
  shared_.emplace(std::move(key), w->node_num);
  return w;
}

model::walker model::linear_form(const std::vector<std::pair<unsigned, double>>& entries) {
  if (entries.empty()) data_error("model::linear_form: a linear form needs at least one entry");
  std::vector<walker> vars;
  std::vector<double> coeffs;
  for (const auto& [k, a] : entries) {
    vars.push_back(var(k));
    coeffs.push_back(a);
  }
  // The row number is taken before the row is added, so it is the index the row gets below. If
  // nary throws, linear_rows_ is unchanged.
  const int row = static_cast<int>(linear_rows_.size());
  // Children make the node depend on its variables, so that caches notice
  // their changes; the evaluators read the row, not the children.
  walker w = nary(vars, EXPRINFO_LIN, coeffs, basic_alltype(row));
  linear_rows_.push_back(entries);
  rebuild_linear_forms();
  return w;
}

void model::rebuild_linear_forms() {
  graph_changed();
  // Built aside and moved in at the end, so a failing allocation keeps the old matrix.
  linalg::matrix<double> m(static_cast<int>(linear_rows_.size()), static_cast<int>(variables_.size()));
  for (std::size_t r = 0; r < linear_rows_.size(); ++r)
    for (const auto& [k, a] : linear_rows_[r]) m(static_cast<int>(r), static_cast<int>(k)) = a;
  linear_forms_ = std::move(m);
}

// Narrows the bounds of the node itself, so a second constraint on it adds to the first: [0, 10]
// and then [5, 20] leave [5, 10]. constraints_ holds the live ones without gaps, while
// constraint_table_ is indexed by number and has empty walkers for removed ones.
unsigned model::add_constraint(walker node, const interval& range, const std::string& name) {
  check_owned(node, "model::add_constraint");
  node->bounds.intersectwith(range);
  if (linear_in_variables(*node)) node->sem.property |= ex_linear;
  constraints_.push_back(node);
  unsigned number;
  if (freed_constraints_.empty()) {
    number = static_cast<unsigned>(constraint_table_.size());
    constraint_table_.push_back(node);
    constraint_names_.push_back(name);
  } else {
    std::pop_heap(freed_constraints_.begin(), freed_constraints_.end());
    number = freed_constraints_.back();
    freed_constraints_.pop_back();
    constraint_table_[number] = node;
    constraint_names_[number] = name;
  }
  // With several constraints on one node, the latest is the one recorded.
  node_to_constraint_[node->node_num] = number;
  hang_on_entry(*node);
  return number;
}

// Gives an empty walker for a number that was removed and not reused; only a number beyond the
// table throws.
model::walker model::constraint(unsigned number) const {
  if (number >= constraint_table_.size())
    data_error("model: constraint number " + std::to_string(number) + " out of range (" +
               std::to_string(constraint_table_.size()) + " constraints)");
  return constraint_table_[number];
}

void model::remove_constraint(unsigned number) {
  const walker c = constraint(number);
  if (c.empty()) data_error("model::remove_constraint: constraint " + std::to_string(number) + " was removed before");
  // Room is made first, so that the push_back below cannot fail once the tables have changed.
  freed_constraints_.reserve(freed_constraints_.size() + 1);
  constraints_.erase(std::find(constraints_.begin(), constraints_.end(), c));
  constraint_table_[number] = walker();
  constraint_names_[number].clear();
  // Only the recorded number needs a successor. If a node stands for 2 and 5 and 5 is recorded,
  // removing 5 scans down and records 2, while removing 2 changes nothing here. Slot 5 was emptied
  // above, so the scan cannot find it again.
  if (auto it = node_to_constraint_.find(c->node_num); it != node_to_constraint_.end() && it->second == number) {
    node_to_constraint_.erase(it);
    // The node may stand for another constraint as well: that one is its
    // constraint now.
    for (unsigned k = static_cast<unsigned>(constraint_table_.size()); k-- > 0;)
      if (constraint_table_[k] == c) {
        node_to_constraint_[c->node_num] = k;
        break;
      }
  }
  freed_constraints_.push_back(number);
  std::push_heap(freed_constraints_.begin(), freed_constraints_.end());
  // More than one parent means something besides the entry refers to the node, so it can leave the
  // entry. A node with the entry alone stays there.
  if (!is_anchor(*c) && c->parents_.size() > 1) unlink_from_entry(*c);
}

void model::set_objective(walker node, int factor, sense s) {
  if (!node.empty()) check_owned(node, "model::set_objective");
  // The old mark is cleared before the new one is set, so naming the same node again keeps it
  // marked.
  if (!objective_.empty()) objective_->sem.property &= ~ex_objective;
  objective_ = node;
  // An empty node clears the objective, and its factor becomes 0 whatever was passed.
  objective_factor_ = node.empty() ? 0 : factor;
  sense_ = s;
  if (!node.empty()) {
    node->sem.property |= ex_objective;
    hang_on_entry(*node);
  }
}

// Lists children before their parents by a depth-first walk. For an entry above a sum of x, with
// the exit below x, the order is exit, x, sum, entry. The check in poll may end the walk by
// throwing; only local data is lost.
std::vector<unsigned> model::topological_order(load_poll poll) const {
  std::vector<unsigned> order;
  order.reserve(nodes_.size());
  std::vector<char> state(nodes_.size(), 0);  // 0 new, 1 open, 2 done
  // An explicit stack: problem files can nest expressions deeper than the
  // call stack would allow.
  std::vector<std::pair<const expression_node*, std::size_t>> stack;
  for (const auto& start : nodes_) {
    // Freed slots are skipped. Nodes reached from an earlier start already have a state and are
    // not listed again.
    if (state[start->node_num] || is_freed(start->node_num)) continue;
    stack.emplace_back(start.get(), 0);
    state[start->node_num] = 1;
    while (!stack.empty()) {
      auto& [n, next] = stack.back();
      if (next < n->child_nodes().size()) {
        // next is advanced before emplace_back, which can move the stack and leave n and next
        // dangling.
        const expression_node* c = n->child_nodes()[next++];
        if (!state[c->node_num]) {
          // Marked when pushed and not when done, so a node with several parents enters the stack
          // once.
          state[c->node_num] = 1;
          stack.emplace_back(c, 0);
        }
      } else {
        state[n->node_num] = 2;
        order.push_back(n->node_num);
        poll.tick();
        stack.pop_back();
      }
    }
  }
  return order;
}

}  // namespace zeph
