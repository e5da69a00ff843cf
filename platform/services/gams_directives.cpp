#include "platform/services/gams_directives.hpp"

#include <cctype>
#include <set>

#include "platform/services/gams_error.hpp"
#include "platform/services/gams_lexer.hpp"

namespace zeph::gams {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Reads a directive line from left to right.
class cursor {
 public:
  explicit cursor(std::string_view s) : s_(s) {}

  std::string_view rest() {
    skip_blanks();
    return s_.substr(i_);
  }
  bool done() { return rest().empty(); }
  // A name: letters, digits, '_' and '.'.
  std::string_view word() {
    skip_blanks();
    const std::size_t b = i_;
    while (i_ < s_.size() && is_word_char(s_[i_])) ++i_;
    return s_.substr(b, i_ - b);
  }
  bool accept_word(std::string_view w) {
    const std::size_t saved = i_;
    if (same_name(word(), w)) return true;
    i_ = saved;
    return false;
  }
  bool accept(std::string_view text) {
    skip_blanks();
    if (s_.substr(i_, text.size()) != text) return false;
    i_ += text.size();
    return true;
  }
  // A quoted text (without its quotes) or a bare one up to a blank or '='.
  std::optional<std::string_view> operand() {
    skip_blanks();
    if (i_ < s_.size() && (s_[i_] == '\'' || s_[i_] == '"')) {
      const std::size_t e = s_.find(s_[i_], i_ + 1);
      if (e == std::string_view::npos) return std::nullopt;
      const std::string_view t = s_.substr(i_ + 1, e - i_ - 1);
      i_ = e + 1;
      return t;
    }
    const std::size_t b = i_;
    while (i_ < s_.size() && !is_blank(s_[i_]) && s_[i_] != '=') ++i_;
    return s_.substr(b, i_ - b);
  }

 private:
  void skip_blanks() {
    while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
  }
  std::string_view s_;
  std::size_t i_ = 0;
};

// Directives that change how the rest of the file reads, or bring in text
// from elsewhere: passing over them would read a different model.
const std::set<std::string>& refused_directives() {
  static const std::set<std::string> words{
      "include", "batinclude", "libinclude", "sysinclude", "call",   "execute", "eolcom",    "inlinecom",
      "oneolcom", "oninline",  "onmargin",   "macro",      "ifthen", "iftheni", "ifthene",   "else",
      "elseif",  "elseifi",    "elseife",    "endif",      "ife",    "gdxin",   "load",      "onecho",
      "onput",   "abort",      "kill",       "clear",      "funclibin", "onembeddedcode"};
  return words;
}

}  // namespace

std::optional<std::string_view> dollar_control::code_of(std::string_view line, int line_no) {
  line_no_ = line_no;
  if (ended_) return std::nullopt;
  const bool dollar = !line.empty() && line[0] == '$';
  if (!goto_label_.empty()) {
    if (dollar) {
      cursor c(line.substr(1));
      if (c.accept_word("label") && lower(c.word()) == goto_label_) goto_label_.clear();
    }
    return std::nullopt;
  }
  if (in_text_block_) {
    if (dollar && cursor(line.substr(1)).accept_word("offtext")) in_text_block_ = false;
    return std::nullopt;
  }
  if (!line.empty() && line[0] == '*') return std::nullopt;
  if (dollar) return directive(line.substr(1));
  return line;
}

void dollar_control::finish() const {
  if (in_text_block_) fail(file_, text_block_line_, "$ontext without $offtext");
  if (!goto_label_.empty())
    fail(file_, goto_line_, "$goto " + goto_label_ + " has no $label " + goto_label_ + " after it");
}

void dollar_control::refuse(const std::string& message) const { fail(file_, line_no_, message); }

std::optional<std::string_view> dollar_control::directive(std::string_view rest) {
  cursor c(rest);
  std::string word = lower(c.word());
  word = word.substr(0, word.find('.'));  // $ifThen.name and the like
  if (word == "ontext") {
    in_text_block_ = true;
    text_block_line_ = line_no_;
  } else if (word == "if" || word == "ifi") {
    return conditional(c.rest());
  } else if (word == "goto") {
    goto_label_ = lower(c.word());
    goto_line_ = line_no_;
    if (goto_label_.empty()) refuse("$goto needs a label");
  } else if (word == "set" || word == "setglobal" || word == "setlocal") {
    const std::string name = lower(c.word());
    if (name.empty()) refuse("$" + word + " needs a name");
    std::string_view value = c.rest();
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    set_names_[name] = std::string(value);
  } else if (word == "drop" || word == "dropglobal" || word == "droplocal") {
    set_names_.erase(lower(c.word()));
  } else if (word == "exit" || word == "stop") {
    ended_ = true;
  } else if (refused_directives().count(word)) {
    if (word == "include" || word == "batinclude" || word == "libinclude" || word == "sysinclude")
      refuse("$" + word + " is not supported: the model must be in one file");
    refuse("$" + word + " is not supported");
  }
  // Everything else ($title, $offlisting, $label, ...) changes only how
  // GAMS lists the file.
  return std::nullopt;
}

// $if [not] condition statement: the statement (a directive or model code)
// counts only when the condition holds. Conditions: "set name" and a
// comparison "a == b" of two texts after %name% substitution.
std::optional<std::string_view> dollar_control::conditional(std::string_view rest) {
  cursor c(rest);
  const bool negated = c.accept_word("not");
  bool holds = false;
  if (c.accept_word("set") || c.accept_word("setglobal") || c.accept_word("setlocal")) {
    holds = set_names_.count(lower(c.word())) > 0;
  } else {
    const auto a = c.operand();
    if (!a) refuse("unterminated quoted text in $if");
    if (!c.accept("=="))
      refuse("$if condition '" + std::string(*a) + "' is not supported (only 'set name' and 'a == b')");
    const auto b = c.operand();
    if (!b) refuse("unterminated quoted text in $if");
    holds = substitute(*a) == substitute(*b);
  }
  if (holds == negated) return std::nullopt;
  const std::string_view statement = c.rest();
  if (statement.empty()) return std::nullopt;
  if (statement[0] == '$') return directive(statement.substr(1));
  return statement;
}

// %name% stands for the value $set gave; the user parameters of a plain run
// (%gams.u1% and the like) are empty; other names stay as written.
std::string dollar_control::substitute(std::string_view text) const {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('%', i);
    const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += text.substr(i);
      break;
    }
    out += text.substr(i, open - i);
    const std::string name = lower(text.substr(open + 1, close - open - 1));
    if (auto it = set_names_.find(name); it != set_names_.end())
      out += it->second;
    else if (name.rfind("gams.", 0) != 0)
      out += text.substr(open, close - open + 1);
    i = close + 1;
  }
  return out;
}

}  // namespace zeph::gams
