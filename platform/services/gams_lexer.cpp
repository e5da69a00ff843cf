/*
 * Turns the source text into tokens on demand, one line at a time. peek reads lines until the
 * buffer holds the token asked for; each line goes through control_, and scan splits whatever code
 * that returns. next moves a position over the buffer, which shrinks only in drop_consumed. An end
 * token closes the stream once the text runs out or control_ reports its end.
 */
#include "platform/services/gams_lexer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/services/gams_error.hpp"

namespace zeph::gams {

namespace {

// The casts matter here and below: the character functions are undefined for a negative char,
// which bytes from 128 up can be.
bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Nothing is read until the first peek. control_ keeps a reference to file, so that string must
// outlive the stream. A byte-order mark left in place would hide a '*' or '$' that opens the first
// line.
token_stream::token_stream(std::string_view source, const std::string& file, load_poll* poll)
    : src_(source), file_(file), poll_(poll), control_(file) {
  // A UTF-8 byte-order mark only says how the text is encoded.
  if (src_.starts_with(byte_order_mark)) src_pos_ = byte_order_mark.size();
}

const token& token_stream::peek(std::size_t k) {
  // One read may add no token, as for a comment line, hence the loop; it stops for good once the
  // end token is in the buffer.
  while (current_ + k >= buffer_.size() && read_line()) {
  }
  return buffer_[std::min(current_ + k, buffer_.size() - 1)];
}

const token& token_stream::next() {
  const token& t = peek();
  // The end token is never consumed, so drop_consumed cannot erase it and peek past the end still
  // finds it.
  if (t.kind != token_kind::end) ++current_;
  return t;
}

// References that peek or next gave to consumed tokens are invalid after this call.
void token_stream::drop_consumed() {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(current_));
  current_ = 0;
}

bool token_stream::read_line() {
  if (at_end_) return false;
  if (src_pos_ >= src_.size() || control_.ended()) {
    // An unclosed $ontext or $goto is reported here, before the parser can see an end token.
    control_.finish();
    buffer_.push_back(token{token_kind::end, line_no_, {}, 0.0});
    at_end_ = true;
    return true;
  }
  // Lines end in LF, CR LF or a lone CR (as old Mac files do).
  std::size_t eol = src_.find_first_of("\r\n", src_pos_);
  if (eol == std::string_view::npos) eol = src_.size();
  const std::string_view line = src_.substr(src_pos_, eol - src_pos_);
  ++line_no_;
  if (const auto code = control_.code_of(line, line_no_)) scan(*code);
  // In "a\r\nb" the break is at 1 and the next line starts at 3; taken singly, the two characters
  // would count as two lines. Without a final line break the position ends one past the size,
  // which the >= test above allows.
  src_pos_ = src_.compare(eol, 2, "\r\n") == 0 ? eol + 2 : eol + 1;
  return true;
}

void token_stream::push(token_kind k, std::string_view spelling, double value) {
  if (poll_ != nullptr) poll_->tick();
  buffer_.push_back(token{k, line_no_, spelling, value});
}

void token_stream::scan(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      ++i;
    } else if (is_ident_start(c)) {
      std::size_t e = i;
      while (e < s.size() && is_ident_char(s[e])) ++e;
      push(token_kind::ident, s.substr(i, e - i));
      i = e;
    } else if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1]))) {
      i = number(s, i);
    } else if (c == '.') {
      if (i + 1 < s.size() && s[i + 1] == '.') {
        push(token_kind::dotdot, "..");
        i += 2;
      } else {
        push(token_kind::dot, ".");
        ++i;
      }
    } else if (c == '=') {
      i = relation(s, i);
    } else if (c == '\'' || c == '"') {
      // The text runs to the next quote of the same kind, so the other kind may stand inside it,
      // and it cannot go on to another line.
      const std::size_t e = s.find(c, i + 1);
      if (e == std::string_view::npos) fail(file_, line_no_, "unterminated quoted text");
      push(token_kind::text, s.substr(i + 1, e - i - 1));
      i = e + 1;
    } else if (c == '*' && i + 1 < s.size() && s[i + 1] == '*') {
      push(token_kind::power, "**");
      i += 2;
    } else {
      single(c);
      ++i;
    }
  }
}

void token_stream::single(char c) {
  switch (c) {
    case '+': push(token_kind::plus, "+"); return;
    case '-': push(token_kind::minus, "-"); return;
    case '*': push(token_kind::star, "*"); return;
    case '/': push(token_kind::slash, "/"); return;
    case '(': push(token_kind::lparen, "("); return;
    case ')': push(token_kind::rparen, ")"); return;
    case ',': push(token_kind::comma, ","); return;
    case ';': push(token_kind::semicolon, ";"); return;
    default: break;
  }
  // As an unsigned value the code is reported as 195, for example, and not as -61.
  const auto byte = static_cast<unsigned char>(c);
  if (std::isprint(byte))
    fail(file_, line_no_, std::string("unexpected character '") + c + "'");
  fail(file_, line_no_, "unexpected character code " + std::to_string(byte));
}

std::size_t token_stream::number(std::string_view s, std::size_t i) {
  std::size_t e = i;
  while (e < s.size() && is_digit(s[e])) ++e;
  // A dot followed by another is left alone, so 1..2 reads as 1, the token .. and 2.
  if (e < s.size() && s[e] == '.' && !(e + 1 < s.size() && s[e + 1] == '.')) {
    ++e;
    while (e < s.size() && is_digit(s[e])) ++e;
  }
  if (e < s.size() && (s[e] == 'e' || s[e] == 'E')) {
    std::size_t x = e + 1;
    if (x < s.size() && (s[x] == '+' || s[x] == '-')) ++x;
    // The exponent counts only if a digit follows: 2e+3 is one number, while 2e+x gives 2, the
    // name e, a plus and the name x.
    if (x < s.size() && is_digit(s[x])) {
      while (x < s.size() && is_digit(s[x])) ++x;
      e = x;
    }
  }
  const std::string_view spelling = s.substr(i, e - i);
  const std::string text(spelling);  // strtod needs the terminating zero
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v)) fail(file_, line_no_, "number " + text + " is out of range");
  // Below the normal range the nearest double, down to 0, is all a token
  // holds; the model encloses the literal from its text.
  push(token_kind::number, spelling, v);
  return e;
}

std::size_t token_stream::relation(std::string_view s, std::size_t i) {
  if (i + 2 < s.size() && s[i + 2] == '=') {
    const char r = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
    if (r == 'E' || r == 'L' || r == 'G' || r == 'N') {
      // The spelling is a view into this constant, since one of the local r would dangle. It also
      // makes =l= and =L= the same token.
      static constexpr std::string_view letters = "ELGN";
      push(token_kind::relation, letters.substr(letters.find(r), 1));
      return i + 3;
    }
    if (r == 'X' || r == 'C' || r == 'B')
      fail(file_, line_no_, std::string("relation =") + r + "= is not supported");
  }
  push(token_kind::assign, "=");
  return i + 1;
}


std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Ignores case as lower does, but without building two strings.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace zeph::gams
