#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/services/gams_directives.hpp"
#include "platform/core/load_poll.hpp"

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

// The tokens of a problem file, read a line at a time as the parser asks
// for them, dropping comment lines, ignored and conditional directives and
// $ontext blocks. The last token is `end`. Only the tokens of the statement
// under parse are held: a large file's tokens all at once would outweigh the
// model built from them. The source must outlive the stream.
class token_stream {
 public:
  // A poll, when given, counts each token: one long line holds many.
  token_stream(std::string_view source, const std::string& file, load_poll* poll = nullptr);

  // The k-th token from the current one; `end` beyond the last.
  const token& peek(std::size_t k = 0);
  // The current token, then moves past it (never past `end`).
  const token& next();
  // Forgets the tokens before the current one: references to them are no
  // longer valid. Called between statements.
  void drop_consumed();

 private:
  // Reads the next line's tokens; false once `end` is in the buffer.
  bool read_line();
  void scan(std::string_view s);
  void single(char c);
  std::size_t number(std::string_view s, std::size_t i);
  std::size_t relation(std::string_view s, std::size_t i);
  void push(token_kind k, std::string_view spelling, double value = 0.0);

  static constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

  std::string_view src_;
  const std::string& file_;
  load_poll* poll_;
  dollar_control control_;
  std::size_t src_pos_ = 0;  // start of the next line to read
  int line_no_ = 0;
  bool at_end_ = false;      // `end` is in the buffer
  std::deque<token> buffer_;  // from the oldest kept token
  std::size_t current_ = 0;   // index of the current token in buffer_
};

// Names and keywords are case-insensitive.
bool same_name(std::string_view a, std::string_view b);
std::string lower(std::string_view s);

}  // namespace zeph::gams
