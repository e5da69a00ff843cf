#pragma once
// The search's global information ("fmin": the best objective value known so
// far, ...), kept per problem in the database's table "global info" as one
// row with a column per entry, so that every work node of the problem reaches
// it through its database.

#include <string>

#include "api/basic_alltype.hpp"

namespace kelp {
class database;
}

namespace zeph {

// The entry, or the empty value when it is absent.
basic_alltype read_global_info(kelp::database const& db, std::string const& name);
// Stores or replaces the entry. Values of kind double, int, unsigned, bool
// and string can be stored; another kind raises api_exception (type 1), as
// does a database without the table "global info".
void write_global_info(kelp::database& db, std::string const& name, basic_alltype const& value);

}  // namespace zeph
