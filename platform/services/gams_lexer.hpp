#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeph::gams {

enum class token_kind {
  ident,
  number,
  text,       // a quoted string
  dotdot,     // ".." after an equation name
  dot,        // attribute selector
  relation,   // =E= =L= =G= =N=; text holds the letter in upper case
  assign,     // =
  plus,
  minus,
  star,
  slash,
  power,      // **
  lparen,
  rparen,
  comma,
  semicolon,
  end,
};

// A token refers to its spelling in the source text instead of owning a
// copy: a large file has millions of tokens, and a heap string each would
// dominate the time and memory of reading it. The source must outlive the
// tokens.
struct token {
  token_kind kind = token_kind::end;
  int line = 0;
  std::string_view spelling;  // identifiers as written; compare with same_name
  double value = 0.0;

  std::string text() const { return std::string(spelling); }
};

// Splits a problem file into tokens, dropping comment lines, ignored and
// conditional directives and $ontext blocks. The last token is `end`.
std::vector<token> tokenize(std::string_view source, const std::string& file);

// Names and keywords are case-insensitive.
bool same_name(std::string_view a, std::string_view b);
std::string lower(std::string_view s);

}  // namespace zeph::gams
