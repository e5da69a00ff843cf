/*
 * Checks that an exception thrown as a derived kind keeps its numeric code and its text when
 * caught by reference to the base, that the message accessor hands out separate text, and that
 * type_str turns each listed code into a readable name.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/exceptions.hpp"

using namespace zeph;

TEST(ApiException, DerivedKindsCarryTheirCodesWhenCaughtAsTheBase) {
  try {
    throw nyi_exception("kind -27");
  } catch (const api_exception& e) {
    EXPECT_EQ(e.type(), 13);
    EXPECT_STREQ(e.what(), "kind -27");
  }
  try {
    throw inference_engine_exception(std::string("engine: unknown service!"));
  } catch (const api_exception& e) {
    EXPECT_EQ(e.type(), 7);
    EXPECT_EQ(e.message(), "engine: unknown service!");
  }
}

TEST(ApiException, MessageIsACopyAndMayBeEmpty) {
  api_exception e(api_data_error, "original");
  std::string m = e.message();
  // Writing into m must not reach the text held by e, so message() has to return a string of its
  // own.
  m[0] = 'X';
  EXPECT_STREQ(e.what(), "original");

  EXPECT_STREQ(api_exception(api_data_error, "").what(), "");
  // A null message reads back as the empty string, so what() gives usable text here too.
  EXPECT_STREQ(api_exception(api_data_error, static_cast<const char*>(nullptr)).what(), "");
}

TEST(ApiException, TypeStrNamesEveryCodeTheSystemRaises) {
  const struct {
    api_exception_type code;
    const char* name;
  } cases[] = {
      {api_data_error, "data"},
      {api_programming_error, "programming"},
      {api_delta_error, "delta"},
      {api_hook_error, "comparison hook"},
      {api_missing_parameter, "missing parameter"},
      {api_engine_error, "inference engine"},
      {api_not_implemented, "not implemented"},
      {api_strategy_error, "strategy"},
      {api_exception_type(9), "code 9"},
  };
  // Code 9 has no name of its own and falls back to "code 9".
  for (const auto& c : cases) EXPECT_EQ(api_exception(c.code, "m").type_str(), c.name) << c.code;
}
