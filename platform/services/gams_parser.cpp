/*
 * Reads a problem file by recursive descent, one statement at a time, and collects declarations,
 * bounds, scalar values and equation trees in a single problem. Each statement is recognized by
 * its first word or by the token after it, then handled by a method that consumes it up to its
 * semicolon. Names must be declared before they are used, so the order of statements in the file
 * matters. Scalar assignments and bounds are evaluated as soon as they are read, while equations
 * stay trees for the model builder. The first error throws and ends the parse. A second entry
 * point uses the same token helpers to read only the levels of a point file.
 */
#include "platform/services/gams_parser.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "platform/core/interval_rounding.hpp"
#include "platform/services/gams_constants.hpp"
#include "platform/services/gams_error.hpp"
#include "platform/services/gams_lexer.hpp"
#include "platform/core/load_poll.hpp"

namespace zeph::gams {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Parentheses and calls nest at most this deep; deeper input is refused
// instead of exhausting the stack.
constexpr int max_depth = 256;

// Methods hold references to tokens while they read further ones. That works because the tokens
// stay in the stream's buffer until drop_consumed, which is called only between statements. A
// parser serves for one run, since run moves the problem out of it.
class parser {
 public:
  parser(std::string_view source, const std::string& file, load_poll* poll = nullptr)
      : file_(file), tokens_(source, file, poll), poll_(poll) {
    prob_.file = file;
  }

  problem run() {
    while (!at(token_kind::end)) {
      tokens_.drop_consumed();
      if (poll_ != nullptr) poll_->tick();
      statement();
    }
    return std::move(prob_);
  }

  // Point files: name.attr = value; and stray semicolons.
  std::map<std::string, double> levels() {
    // No declarations are needed and names are not checked. Every attribute must have a
    // well-formed value, but only .l is kept; a name given twice keeps its last level.
    std::map<std::string, double> out;
    while (!at(token_kind::end)) {
      tokens_.drop_consumed();
      if (accept(token_kind::semicolon)) continue;
      const token& name = expect(token_kind::ident, "a name");
      expect(token_kind::dot, "'.'");
      const std::string attr = lower(expect(token_kind::ident, "an attribute").spelling);
      expect(token_kind::assign, "'='");
      const double v = signed_value();
      end_statement();
      if (attr == "l") out[lower(name.spelling)] = v;
    }
    return out;
  }

 private:
  // --- token access ---
  const token& peek(std::size_t k = 0) const { return tokens_.peek(k); }
  bool at(token_kind k) const { return peek().kind == k; }
  bool at_word(std::string_view w, std::size_t k = 0) const {
    return peek(k).kind == token_kind::ident && same_name(peek(k).spelling, w);
  }
  const token& next() { return tokens_.next(); }
  bool accept(token_kind k) {
    if (!at(k)) return false;
    next();
    return true;
  }
  [[noreturn]] void unexpected(const std::string& wanted) const {
    const token& t = peek();
    const std::string got = t.kind == token_kind::end ? "end of file" : "'" + t.text() + "'";
    fail(file_, t.line, "expected " + wanted + ", found " + got);
  }
  // The token returned is already consumed, yet the reference holds until the next drop_consumed.
  const token& expect(token_kind k, const std::string& wanted) {
    if (!at(k)) unexpected(wanted);
    return next();
  }
  void end_statement() { expect(token_kind::semicolon, "';'"); }

  // --- statements ---
  void statement() {
    if (accept(token_kind::semicolon)) return;
    const token& t = peek();
    if (t.kind != token_kind::ident) unexpected("a statement");
    // Keywords are tested before the forms "name ..", "name ." and "name =", so a statement that
    // begins with a word such as option is never taken for a definition or an assignment.
    const std::string w = lower(t.spelling);
    if (is_variables_word(0)) {
      next();
      variable_list("free");
    } else if ((w == "free" || w == "positive" || w == "negative") && is_variables_word(1)) {
      // Looking one word ahead leaves free, positive and negative usable as ordinary names: only a
      // following "variable" or "variables" makes them part of a declaration.
      next();
      next();
      variable_list(w);
    } else if ((w == "binary" || w == "integer" || w == "sos1" || w == "sos2" ||
                w == "semicont" || w == "semiint") &&
               is_variables_word(1)) {
      fail(file_, t.line, t.text() + " variables are not supported: only continuous models");
    } else if (w == "scalar" || w == "scalars" || w == "parameter" || w == "parameters") {
      next();
      scalar_list();
    } else if (w == "set" || w == "sets" || w == "alias" || w == "table") {
      fail(file_, t.line, "'" + t.text() + "' is not supported: the model must be in scalar form");
    } else if (w == "option" || w == "options" || w == "display") {
      // Solver choices and output requests: the problem stays the same.
      while (!at(token_kind::semicolon) && !at(token_kind::end)) next();
      // Skipping also stops at the end of the file, where this reports the missing semicolon
      // instead of looping on the end token.
      end_statement();
    } else if (w == "equation" || w == "equations") {
      next();
      equation_list();
    } else if (w == "model" || w == "models") {
      next();
      model_statement();
    } else if (w == "solve") {
      next();
      solve_statement();
    } else if (peek(1).kind == token_kind::dotdot) {
      equation_definition();
    } else if (peek(1).kind == token_kind::dot) {
      attribute_assignment();
    } else if (peek(1).kind == token_kind::assign) {
      scalar_assignment();
    } else {
      fail(file_, t.line, "unknown statement '" + t.text() + "'");
    }
  }

  bool is_variables_word(std::size_t k) const {
    return at_word("variables", k) || at_word("variable", k);
  }

  void variable_list(const std::string& kind) {
    // Holds the names of this list only, which is what tells a repeat within one statement from a
    // later statement that adds a sign.
    std::set<std::string> listed;
    do {
      // The comma between entries is optional: after a name and its quoted texts, which are
      // skipped, another identifier also continues the list.
      const token& n = expect(token_kind::ident, "a variable name");
      while (accept(token_kind::text)) {
      }
      const std::string key = lower(n.spelling);
      if (prob_.equation_index.count(key)) fail(file_, n.line, "'" + n.text() + "' is an equation");
      if (prob_.scalars.count(key)) fail(file_, n.line, "'" + n.text() + "' is a scalar");
      // A later statement may give a declared variable its sign; naming it
      // twice in one list is a slip.
      if (!listed.insert(key).second) fail(file_, n.line, "variable '" + n.text() + "' is declared twice");
      // The index stored is the position the new entry is about to take, so map and vector must
      // grow together. For a known name emplace changes nothing and yields the existing position.
      auto [it, added] = prob_.variable_index.emplace(key, prob_.variables.size());
      if (added) prob_.variables.emplace_back();
      variable_decl& v = prob_.variables[it->second];
      if (added) v.name = n.text(), v.line = n.line;
      // A sign replaces both bounds, including any assigned earlier, and clears their recorded
      // sources, which would no longer describe them. The kind "free" changes nothing, so a
      // variable listed again as free keeps its bounds.
      if (kind == "positive") v.lo = 0.0, v.up = inf, v.lo_source.reset(), v.up_source.reset();
      if (kind == "negative") v.lo = -inf, v.up = 0.0, v.lo_source.reset(), v.up_source.reset();
    } while (accept(token_kind::comma) || at(token_kind::ident));
    end_statement();
  }

  void equation_list() {
    do {
      const token& n = expect(token_kind::ident, "an equation name");
      while (accept(token_kind::text)) {
      }
      const std::string key = lower(n.spelling);
      if (prob_.variable_index.count(key)) fail(file_, n.line, "'" + n.text() + "' is a variable");
      if (prob_.scalars.count(key)) fail(file_, n.line, "'" + n.text() + "' is a scalar");
      // Unlike a variable, an equation can be declared only once in the whole file, not just once
      // in a list.
      if (!prob_.equation_index.emplace(key, prob_.equations.size()).second)
        fail(file_, n.line, "equation '" + n.text() + "' is declared twice");
      equation_decl e;
      e.name = n.text();
      e.line = n.line;
      prob_.equations.push_back(std::move(e));
    } while (accept(token_kind::comma) || at(token_kind::ident));
    end_statement();
  }

  // Scalar[s] | Parameter[s]  name ['text'] [/ value /] {, ...} ;
  void scalar_list() {
    do {
      const token& n = expect(token_kind::ident, "a scalar name");
      const std::string key = lower(n.spelling);
      if (at(token_kind::lparen))
        fail(file_, n.line, "indexed parameter '" + n.text() + "' is not supported: the model must be in scalar form");
      while (accept(token_kind::text)) {
      }
      // Variables, equations and scalars share one set of names, so a new name is looked up in all
      // three maps.
      if (prob_.variable_index.count(key)) fail(file_, n.line, "'" + n.text() + "' is a variable");
      if (prob_.equation_index.count(key)) fail(file_, n.line, "'" + n.text() + "' is an equation");
      if (prob_.scalars.count(key)) fail(file_, n.line, "scalar '" + n.text() + "' is declared twice");
      // A scalar without a value still gets a node, because a later assignment accepts only names
      // already in the map.
      auto value = make(expr::op::number, n.line);
      if (accept(token_kind::slash)) {
        value = signed_number();
        expect(token_kind::slash, "'/'");
      }
      prob_.scalars[key] = std::move(value);
    } while (accept(token_kind::comma) || at(token_kind::ident));
    end_statement();
  }

  // name = constant expression ;
  // The value is enclosed once, here: a scalar is one number, however many
  // assignments led to it, never the expression that computed it.
  void scalar_assignment() {
    const token& n = next();
    next();  // =
    const std::string key = lower(n.spelling);
    auto it = prob_.scalars.find(key);
    if (it == prob_.scalars.end()) {
      if (prob_.variable_index.count(key))
        fail(file_, n.line, "'" + n.text() + "' is a variable: assign one of its attributes (.l, .lo, .up, .fx)");
      fail(file_, n.line, "unknown scalar '" + n.text() + "'");
    }
    const int line = n.line;
    const std::string name = n.text();
    expr_ptr e = expression(0);
    end_statement();
    // The map still holds the previous value here, so in s = s + 1 the right side uses the old s.
    // The new value is stored only after the enclosure is known.
    const interval value = constant_enclosure(*e, prob_);  // refuses variables and undefined values now
    it->second = value_of(std::move(e), value, key, name, line);
  }

  // What a scalar keeps of the expression e assigned to it, whose enclosure
  // is `value`: a literal (signed) keeps its text, which denotes the value
  // exactly; an exact double is that number; any other value its enclosure.
  expr_ptr value_of(expr_ptr e, const interval& value, const std::string& key, const std::string& name, int line) {
    if (e->kind == expr::op::number) return e;
    // expression() keeps a sum of one term only when that term is negated, so the sign need not be
    // tested again. The text must be present because eps is a number node without one. For -0.1
    // the result has value -0.1 and text "-0.1".
    if (e->kind == expr::op::sum && e->args.size() == 1 && e->args[0]->kind == expr::op::number &&
        !e->args[0]->name.empty()) {
      expr_ptr negative = std::move(e->args[0]);  // - literal
      negative->value = -negative->value;
      negative->name.insert(0, "-");
      return negative;
    }
    if (value.inf() == value.sup()) {
      e = make(expr::op::number, line);
      e->value = value.inf();
      return e;
    }
    // The width is rounded up, so this refuses an infinite end and also finite ends too far apart:
    // from -1e308 to 1e308 the width exceeds the largest double.
    if (!std::isfinite(directed::sub_up(value.sup(), value.inf())))
      fail(file_, line, "the value of '" + name + "' is out of range");
    // In an enclosure node, value is the lower end and upper the upper end; the name is the
    // scalar's lower-case key.
    e = make(expr::op::enclosure, line);
    e->value = value.inf();
    e->upper = value.sup();
    e->name = key;
    return e;
  }

  void model_statement() {
    const token& n = expect(token_kind::ident, "a model name");
    expect(token_kind::slash, "'/'");
    if (!at_word("all")) fail(file_, peek().line, "only models over all equations (/ all /) are supported");
    next();
    expect(token_kind::slash, "'/'");
    end_statement();
    prob_.model_name = lower(n.spelling);
  }

  void solve_statement() {
    const token& m = expect(token_kind::ident, "a model name");
    // Names are compared in lower case on both sides, as the model statement stored its name that
    // way.
    if (lower(m.spelling) != prob_.model_name) fail(file_, m.line, "unknown model '" + m.text() + "'");
    if (prob_.solved) fail(file_, m.line, "only one solve statement is supported");
    prob_.solved = true;
    prob_.solve_line = m.line;
    bool typed = false;
    // The clauses may come in either order. Each is accepted once: a second "using" or a second
    // objective fails its guard and ends in the error branch.
    while (!at(token_kind::semicolon) && !at(token_kind::end)) {
      const token& w = expect(token_kind::ident, "'using', 'minimizing' or 'maximizing'");
      const std::string word = lower(w.spelling);
      if (word == "using" && !typed) {
        const token& type = expect(token_kind::ident, "a model type");
        const std::string t = lower(type.spelling);
        if (t != "nlp" && t != "dnlp" && t != "cns")
          fail(file_, type.line, "model type '" + type.text() + "' is not supported (NLP, DNLP or CNS)");
        typed = true;
      } else if ((word == "minimizing" || word == "maximizing") && !prob_.has_objective) {
        prob_.has_objective = true;
        prob_.maximize = word == "maximizing";
        prob_.objective = lower(expect(token_kind::ident, "the objective variable").spelling);
        if (!prob_.variable_index.count(prob_.objective))
          fail(file_, w.line, "unknown variable '" + prob_.objective + "'");
      } else {
        fail(file_, w.line, "unexpected '" + w.text() + "' in the solve statement");
      }
    }
    // The model type is required, but an objective is not; without one has_objective stays unset
    // and the builder gives the model an empty objective.
    if (!typed) fail(file_, m.line, "the solve statement needs 'using' and a model type");
    accept(token_kind::semicolon);  // CNS files may end without one
  }

  void equation_definition() {
    const token& n = next();
    next();  // ..
    auto it = prob_.equation_index.find(lower(n.spelling));
    if (it == prob_.equation_index.end()) fail(file_, n.line, "unknown equation '" + n.text() + "'");
    // The reference stays valid while both sides are parsed, because reading an expression adds no
    // equations.
    equation_decl& e = prob_.equations[it->second];
    if (e.defined) fail(file_, n.line, "equation '" + n.text() + "' is defined twice");
    e.lhs = expression(0);
    const token& r = expect(token_kind::relation, "a relation (=E=, =L=, =G= or =N=)");
    // The lexer has already put the letter in upper case, and a relation other than E, L or G
    // counts as =N=.
    e.rel = r.spelling == "E" ? relation::eq : r.spelling == "L" ? relation::le : r.spelling == "G" ? relation::ge : relation::none;
    e.rhs = expression(0);
    end_statement();
    e.defined = true;
    e.def_line = n.line;
  }

  void attribute_assignment() {
    const token& n = next();
    next();  // .
    const token& a = expect(token_kind::ident, "an attribute");
    expect(token_kind::assign, "'='");
    const std::string key = lower(n.spelling);
    const std::string attr = lower(a.spelling);
    // Model options, and marginals and levels of rows, do not change the problem.
    if (key == prob_.model_name || prob_.equation_index.count(key)) {
      while (!at(token_kind::semicolon) && !at(token_kind::end)) next();
      end_statement();
      return;
    }
    auto it = prob_.variable_index.find(key);
    if (it == prob_.variable_index.end()) fail(file_, n.line, "unknown name '" + n.text() + "'");
    // The value is read before the attribute is examined, so even an attribute that is then
    // ignored needs a valid constant.
    const auto [lo, up] = value_bounds();
    end_statement();
    variable_decl& var = prob_.variables[it->second];
    if (attr == "lo" || attr == "up" || attr == "fx") {
      // A bound takes the side of the enclosure that keeps every value.
      if (attr != "up") {
        // Only the end that would become the bound is tested. An upper bound of +inf or a lower
        // bound of -inf is accepted and leaves that side open.
        if (lo == inf) fail(file_, a.line, "lower bound of '" + n.text() + "' is +inf: no finite value is left");
        var.lo = lo;
      }
      if (attr != "lo") {
        if (up == -inf) fail(file_, a.line, "upper bound of '" + n.text() + "' is -inf: no finite value is left");
        // The upper end is taken here and the lower end above. For x.fx = 1/3, which no double
        // equals, the bounds then surround the true value instead of missing it.
        var.up = up;
      }
      // The builder cites this line when the lower bound turns out to be above the upper one.
      var.bound_line = a.line;
      if (attr != "up") var.lo_source = std::pair{lo, up};
      if (attr != "lo") var.up_source = std::pair{lo, up};
    } else if (attr == "l") {
      // A start point only: never a bound.
      const double level = lo == up ? lo : interval(lo, up).mid();
      if (!std::isfinite(level)) fail(file_, a.line, "level of '" + n.text() + "' is not finite");
      var.level = level;
    } else if (attr != "m" && attr != "scale" && attr != "prior") {
      fail(file_, a.line, "unknown attribute '" + a.text() + "'");
    }
  }

  // The value of an assignment as the bounds of its enclosure: one number
  // (inf, eps and na included) or a constant expression. The normal form's
  // stand-ins for the points +-inf count as those points.
  std::pair<double, double> value_bounds() {
    // Looks past an optional sign without consuming it, so that -inf is recognized. These words go
    // to signed_value because expression() would treat them as unknown variables; nothing may
    // follow them, so inf + 1 fails at the semicolon.
    const std::size_t k = at(token_kind::minus) || at(token_kind::plus) ? 1 : 0;
    if (at_word("inf", k) || at_word("na", k)) {
      const double v = signed_value();
      return {v, v};
    }
    const interval r = constant_enclosure(*expression(0), prob_);
    double lo = r.inf(), up = r.sup();
    // An enclosure from DBL_MAX to +inf is returned as the point +inf. Used as a lower bound it is
    // then refused, and used as an upper bound it sets no limit.
    if (lo == DBL_MAX && up == inf) lo = inf;
    if (up == -DBL_MAX && lo == -inf) up = -inf;
    return {lo, up};
  }

  // [+|-] number | inf | eps | na
  double signed_value() {
    double sign = 1.0;
    if (accept(token_kind::minus)) sign = -1.0;
    else accept(token_kind::plus);
    if (at(token_kind::number)) return sign * next().value;
    if (at_word("inf")) return next(), sign * inf;
    // A sign before eps has no effect: the value is plain zero.
    if (at_word("eps")) return next(), 0.0;
    if (at_word("na")) fail(file_, peek().line, "value NA (not available) is not a number");
    unexpected("a number");
  }

  // A scalar's declared value: [+|-] number | inf | eps. A literal keeps
  // its text, which is the value it denotes.
  expr_ptr signed_number() {
    const int line = peek().line;
    const bool negative = at(token_kind::minus);
    // The sign is only looked at here, so that signed_value can still consume it when inf or eps
    // follows. For a literal it is consumed below and a minus is put into both value and text; a
    // plus is dropped.
    const std::size_t k = negative || at(token_kind::plus) ? 1 : 0;
    if (peek(k).kind != token_kind::number) {
      auto e = make(expr::op::number, line);
      e->value = signed_value();
      return e;
    }
    if (k) next();
    expr_ptr e = literal(next());
    if (negative) {
      e->value = -e->value;
      e->name.insert(0, "-");
    }
    return e;
  }

  expr_ptr literal(const token& t) {
    auto e = make(expr::op::number, t.line);
    e->value = t.value;
    // The text is kept because the double may be rounded: 0.1 has no exact double, but its
    // spelling still denotes the exact decimal.
    e->name = t.text();
    return e;
  }

  // --- expressions ---
  expr_ptr make(expr::op k, int line) {
    auto e = std::make_unique<expr>();
    e->kind = k;
    e->line = line;
    return e;
  }

  // Builds one flat sum in which args and inverted run in parallel: a - b + c gives the terms a,
  // b, c with flags false, true, false. A long sum therefore adds no nesting.
  expr_ptr expression(int depth) {
    if (depth > max_depth) fail(file_, peek().line, "expression nested too deeply");
    auto s = make(expr::op::sum, peek().line);
    // A leading sign covers the whole first term, so -x**2 is read as -(x**2).
    bool negated = false;
    if (accept(token_kind::minus)) negated = true;
    else accept(token_kind::plus);
    s->args.push_back(term(depth));
    s->inverted.push_back(negated);
    while (at(token_kind::plus) || at(token_kind::minus)) {
      if (poll_ != nullptr) poll_->tick();
      s->inverted.push_back(next().kind == token_kind::minus);
      s->args.push_back(term(depth));
    }
    // A single term without a minus is returned itself, so plain parentheses leave no node behind.
    // A lone negated term stays a sum, since that is where its sign is kept.
    if (s->args.size() == 1 && !s->inverted[0]) return std::move(s->args[0]);
    return s;
  }

  expr_ptr term(int depth) {
    // A flat product in which an inverted factor divides: a/b*c gives flags false, true, false,
    // that is (a/b)*c. A sign directly before a later factor is refused, so a*(-b) needs its
    // parentheses.
    auto p = make(expr::op::product, peek().line);
    p->args.push_back(factor(depth));
    p->inverted.push_back(false);
    while (at(token_kind::star) || at(token_kind::slash)) {
      p->inverted.push_back(next().kind == token_kind::slash);
      p->args.push_back(factor(depth));
    }
    if (p->args.size() == 1) return std::move(p->args[0]);
    return p;
  }

  expr_ptr factor(int depth) {
    expr_ptr base = primary(depth);
    // Powers group from the left: 2**3**2 is (2**3)**2 = 64. The loop does not recurse, but the
    // tree gets deeper with each step, and counting depth here bounds the recursion of code that
    // walks it.
    while (at(token_kind::power)) {
      // Each power nests the one before it.
      if (++depth > max_depth) fail(file_, peek().line, "expression nested too deeply");
      auto pw = make(expr::op::power, next().line);
      pw->args.push_back(std::move(base));
      pw->args.push_back(primary(depth));
      base = std::move(pw);
    }
    return base;
  }

  expr_ptr primary(int depth) {
    const token& t = peek();
    if (t.kind == token_kind::number) return literal(next());
    if (accept(token_kind::lparen)) {
      expr_ptr e = expression(depth + 1);
      expect(token_kind::rparen, "')'");
      return e;
    }
    if (t.kind != token_kind::ident) unexpected("a number, a name or '('");
    next();
    if (same_name(t.spelling, "eps")) return make(expr::op::number, t.line);
    // Any name followed by a parenthesis becomes a call, and its name is not checked here. At
    // least one argument is needed, as an empty list fails in expression().
    if (accept(token_kind::lparen)) {
      auto c = make(expr::op::call, t.line);
      c->name = lower(t.spelling);
      do c->args.push_back(expression(depth + 1));
      while (accept(token_kind::comma));
      expect(token_kind::rparen, "')'");
      return c;
    }
    const std::string key = lower(t.spelling);
    // A declared variable or scalar named pi takes precedence; otherwise pi becomes a call without
    // arguments.
    if (!prob_.variable_index.count(key) && !prob_.scalars.count(key)) {
      if (key != "pi") fail(file_, t.line, "unknown variable '" + t.text() + "'");
      auto pi = make(expr::op::call, t.line);
      pi->name = key;
      return pi;
    }
    // A scalar stays a name in the tree, so an equation uses the value the scalar has when the
    // model is built, not the one it had at this point of the text.
    auto e = make(expr::op::name, t.line);
    e->name = key;
    return e;
  }

  const std::string& file_;
  // Reading further lines on a look ahead leaves the tokens the parser
  // sees unchanged, so looking stays const.
  mutable token_stream tokens_;
  // May be null, so each use tests it first.
  load_poll* poll_;
  problem prob_;
};

}  // namespace

problem parse(std::string_view source, const std::string& file, load_poll* poll) {
  return parser(source, file, poll).run();
}

std::map<std::string, double> parse_levels(std::string_view source, const std::string& file) {
  return parser(source, file).levels();
}

}  // namespace zeph::gams
