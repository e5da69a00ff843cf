/*
 * Checks the named stores built on the tagged value: control data with optional and required
 * reads, and the datamap with its copies and ordering. A read finds the entry by name and then
 * goes through the typed accessors, so a wrong kind raises the accessor's own error, while a
 * required entry that is absent or empty raises a missing-parameter error. Reads by address and
 * renew are tested by pointer comparison, since callers may hold on to the stored object. Indexed
 * entries live under an encoded key and are also registered by name and index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "api/datamap.hpp"

using namespace zeph;

namespace {

// Returns the code of the exception and hands its text out through message. The text is written
// only when an api_exception is caught; otherwise message keeps what it held before.
api_exception_type code_of(const std::function<void()>& f, std::string& message) {
  try {
    f();
  } catch (const api_exception& e) {
    message = e.what();
    return e.type();
  }
  ADD_FAILURE() << "no exception";
  return api_exception_type(0);
}

}  // namespace

TEST(ControlData, OptionalReadTakesTheDefaultForAbsentOrEmptyEntries) {
  control_data cd;
  cd.set("empty", basic_alltype());
  cd.set("off", false);
  cd.set("one", 1);
  bool out = false;
  cd.assign("absent", out, true);
  EXPECT_TRUE(out);
  // Reset to the opposite of the default, so that the true expected next can only come from the
  // read.
  out = false;
  cd.assign("empty", out, true);
  EXPECT_TRUE(out);
  // A stored false is a value, not an empty entry, so it wins over the default true.
  cd.assign("off", out, true);
  EXPECT_FALSE(out);
  double eps = 1;
  cd.assign("eps", eps, 0);  // the default converts to the type read
  EXPECT_EQ(eps, 0.0);

  // Neither the default false nor a converted 1 may reach out: an entry of the wrong kind is an
  // error even when a default is given.
  out = true;
  std::string message;
  EXPECT_EQ(code_of([&] { cd.assign("one", out, false); }, message), api_data_error);
  EXPECT_EQ(message, "api/basic_alltype/1: Basic alltype bool requested, type was int");
  EXPECT_TRUE(out);  // not written
}

TEST(ControlData, RequiredReadRaisesNamingTheMissingEntry) {
  control_data cd;
  // Stored as unsigned and read into an int: the value 7 fits, so the read converts it.
  cd.set("n", 7u);
  cd.set("blank", basic_alltype());
  int n = 0;
  cd.assign("n", n);
  EXPECT_EQ(n, 7);

  std::string message;
  // An entry that exists but holds the empty kind is reported just like one that was never set.
  for (const char* name : {"absent", "blank"}) {
    EXPECT_EQ(code_of([&] { cd.assign(name, n); }, message), api_missing_parameter);
    EXPECT_EQ(message, std::string("required control data entry '") + name + "' is missing");
  }
  std::string text;
  // The entry exists, so the wrong kind gives a data error rather than a missing parameter. The
  // name may also be passed as a std::string.
  EXPECT_EQ(code_of([&] { cd.assign(std::string("n"), text); }, message), api_data_error);
  EXPECT_EQ(message, "api/basic_alltype/1: Basic alltype string requested, type was unsigned");
}

TEST(ControlData, RequiredReadByAddressHandsOutTheStoredObject) {
  control_data cd;
  cd.set("x", std::vector<interval>{interval(1, 2)});
  cd.set("none", std::vector<double>{});
  linalg::matrix<interval> h(2, 2);
  h(1, 0) = interval(3, 4);
  cd.set("H", h);

  const std::vector<interval>* x = nullptr;
  // With a pointer as target, assign gives the address of the stored vector instead of copying it.
  cd.assign("x", x);
  EXPECT_EQ(x, &cd.sfind("x").i());

  const std::vector<interval>* none = nullptr;
  // The entry was stored as an empty double vector. Reading it as intervals changes the stored
  // kind, which the check on kind() below confirms.
  cd.assign("none", none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(cd.sfind("none").kind(), alltype_interval_vector);

  const linalg::matrix<interval>* hp = nullptr;
  cd.assign("H", hp);
  EXPECT_EQ(hp, &cd.sfind("H").im());
  EXPECT_TRUE(*hp == h);
}

TEST(ControlData, ServiceNameComparesExactly) {
  control_data cd;
  EXPECT_TRUE(cd.check_service(""));
  cd.service("obj_feval");
  EXPECT_TRUE(cd.check_service("obj_feval"));
  // The near misses differ by an extra letter inside, by the case of the last letter and by a
  // missing last letter, so neither a prefix match nor one that ignores case would pass.
  EXPECT_FALSE(cd.check_service("obj_fgeval"));
  EXPECT_FALSE(cd.check_service("obj_fevaL"));
  EXPECT_FALSE(cd.check_service("obj_feva"));
}

TEST(ControlData, SetReplacesAndUnsetRemoves) {
  control_data cd;
  cd.set("mthd", 1);
  // The new value has another kind, yet it replaces the old one under the same name and the size
  // stays 1.
  cd.set("mthd", "centered");
  EXPECT_EQ(cd.sfind("mthd").s(), "centered");
  EXPECT_EQ(cd.size(), 1u);
  cd.unset("mthd");
  // Removing a name that is already gone must be harmless.
  cd.unset("mthd");
  EXPECT_TRUE(cd.sfind("mthd").empty());
  EXPECT_TRUE(cd.empty());
}

TEST(ControlData, RenewTakesNewValuesIntoAVectorOfTheSameKind) {
  control_data cd;
  // Renewing a name that is absent inserts it.
  cd.renew("box", std::vector<interval>{interval(0, 1), interval(2, 3)});
  const std::vector<interval>* box = &cd.sfind("box").i();
  const interval* storage = box->data();
  // Both the vector object and its element storage must stay where they are, so pointers taken
  // earlier see the new contents. The new vector is shorter, one element against two, and fits the
  // old storage.
  cd.renew("box", std::vector<interval>{interval(-1, 1)});
  EXPECT_EQ(&cd.sfind("box").i(), box);
  EXPECT_EQ(box->data(), storage);
  ASSERT_EQ(box->size(), 1u);
  EXPECT_EQ((*box)[0].inf(), -1.0);
  EXPECT_EQ((*box)[0].sup(), 1.0);

  // Another kind, held or made by a converting read, is replaced whole.
  cd.set("c", 4);
  cd.renew("c", std::vector<double>{0.5, 2.0});
  EXPECT_EQ(cd.sfind("c").kind(), alltype_double_vector);
  EXPECT_EQ(cd.sfind("c").d(), (std::vector<double>{0.5, 2.0}));
  cd.renew("c", std::vector<double>{});
  // This read turns the empty double vector into an interval vector, so the next renew meets a
  // different kind and has to replace the entry.
  EXPECT_TRUE(cd.sfind("c").i().empty());
  EXPECT_EQ(cd.sfind("c").kind(), alltype_interval_vector);
  cd.renew("c", std::vector<double>{3.0});
  EXPECT_EQ(cd.sfind("c").kind(), alltype_double_vector);
  EXPECT_EQ(cd.sfind("c").d(), (std::vector<double>{3.0}));
  EXPECT_EQ(cd.size(), 2u);
}

TEST(ControlData, IndexedEntriesAreRegisteredAndFoundUnderTheirKey) {
  control_data cd;
  // The value goes under the key that encode gives for name and index, and the pair is registered
  // for check_index. The plain name "x" stays absent.
  cd.set("x", 2, 1.5);
  EXPECT_TRUE(cd.check_index("x", 2));
  EXPECT_FALSE(cd.check_index("x", 1));
  EXPECT_FALSE(cd.check_index("y", 2));
  EXPECT_EQ(cd.sfind(cd.encode("x", 2)).nd(), 1.5);
  EXPECT_EQ(cd.encode("x", 2), cd.encode("x", 2));
  EXPECT_NE(cd.encode("x", 2), cd.encode("x", 12));
  EXPECT_TRUE(cd.sfind("x").empty());
}

TEST(Datamap, LookupsOfAbsentNamesAreNoErrors) {
  datamap m;
  // An absent name yields the shared empty value, so the result can be used without a null check.
  EXPECT_EQ(&m.sfind("a"), &basic_alltype_empty());
  EXPECT_EQ(&m.sfind("b"), &m.sfind("a"));

  m.sinsert("name", basic_alltype("stored"), false);
  m.sinsert("number", 2.0, false);
  std::string out = "untouched";
  // The result is true although the default was taken, so it does not tell whether the entry
  // exists.
  EXPECT_TRUE(m.retrieve("absent", out, "default"));
  EXPECT_EQ(out, "default");
  EXPECT_TRUE(m.retrieve("name", out, "default"));
  EXPECT_EQ(out, "stored");
  out = "untouched";
  std::string message;
  EXPECT_EQ(code_of([&] { m.retrieve("number", out, "default"); }, message), api_data_error);
  EXPECT_EQ(message, "api/basic_alltype/1: Basic alltype string requested, type was double");
  EXPECT_EQ(out, "untouched");
}

TEST(Datamap, InsertReplacesUnlessAskedToKeepAndCopiesAreDeep) {
  info_contents info;
  // The last argument asks to keep an existing entry. With false the value is replaced and the
  // call returns true; with true the existing entry stays, here {2}, and the call returns false.
  EXPECT_TRUE(info.sinsert("v", std::vector<double>{1}, false));
  EXPECT_TRUE(info.sinsert("v", std::vector<double>{2}, false));
  EXPECT_FALSE(info.sinsert("v", std::vector<double>{3}, true));
  EXPECT_EQ(info.sfind("v").d(), std::vector<double>{2});

  info.update_index("v", 0, true);
  // The copy must own both the values and the index registrations, because each is changed in the
  // copy and then checked in the original.
  info_contents copy = info;
  copy.sinsert("v", 5, false);
  copy.update_index("v", 0, false);
  EXPECT_EQ(info.sfind("v").d(), std::vector<double>{2});
  EXPECT_TRUE(info.check_index("v", 0));
  EXPECT_FALSE(copy.check_index("v", 0));
}

// Entries come out in the byte order of their names (bytes as unsigned
// chars), whether the names differ in the first byte or later, and a name
// that is a prefix of another comes first; each is found by its name.
TEST(Datamap, EntriesRunInTheByteOrderOfTheirNames) {
  std::vector<std::string> const names = {"b", "ab", "a", "\xff" "x", "", "abc", "B", "a\xff", "a\x01", "ba"};
  info_contents info;
  // Each name stores its own position in the list, so the lookups at the end show that a name
  // finds its own value and not a neighbour's.
  for (std::size_t i = 0; i < names.size(); ++i) info.sinsert(names[i], static_cast<int>(i), false);
  std::vector<std::string> sorted = names;
  // std::string compares its characters as unsigned bytes, so "a\x01" comes before "a\xff"; a
  // comparison of signed chars would reverse them.
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> seen;
  for (auto const& [name, value] : info) seen.push_back(name);
  EXPECT_EQ(seen, sorted);
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(info.sfind(names[i]).nn(), static_cast<int>(i)) << i;
}
