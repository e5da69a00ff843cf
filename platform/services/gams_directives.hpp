#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zeph::gams {

// The dollar-control lines of a problem file and what they do to the lines
// around them: comment lines and $ontext blocks are dropped, $if conditions
// are decided, a taken $goto drops every line up to its $label, $set and
// $drop name the values that $if set and %name% see, $exit ends the file.
// Directives that only change the listing ($title, $offlisting, ...) are
// passed over; those that would change what the file means and are not read
// ($include, $eolcom, $ifthen, ...) raise "file:line: message".
class dollar_control {
 public:
  explicit dollar_control(const std::string& file) : file_(file) {}

  // The text of the line that is model code: the whole line, the statement
  // a true $if carries, or nothing. Called once per line, in order.
  std::optional<std::string_view> code_of(std::string_view line, int line_no);
  // Whether a $exit ended the file.
  bool ended() const { return ended_; }
  // Raises for a $ontext or a $goto still open at the end of the file.
  void finish() const;

 private:
  std::optional<std::string_view> directive(std::string_view rest);
  std::optional<std::string_view> conditional(std::string_view rest);
  std::string substitute(std::string_view text) const;
  [[noreturn]] void refuse(const std::string& message) const;

  const std::string& file_;
  int line_no_ = 0;
  bool in_text_block_ = false;
  int text_block_line_ = 0;
  std::string goto_label_;  // lower case; empty when no $goto is pending
  int goto_line_ = 0;
  bool ended_ = false;
  std::map<std::string, std::string> set_names_;  // lower-case name -> value
};

}  // namespace zeph::gams
