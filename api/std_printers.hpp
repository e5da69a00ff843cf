#pragma once
// Printers of standard containers that debugging output, column contents and
// reports share: elements separated by "," with neither brackets nor blanks,
// each element with the stream's own formatting.

#include <map>
#include <ostream>
#include <vector>

#include "platform/core/interval.hpp"

namespace zeph::detail {

// Elements written one after the other with a "," between them.
template <class T>
std::ostream& print_comma_separated(std::ostream& os, std::vector<T> const& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) os << ',';
        os << values[i];
    }
    return os;
}

}  // namespace zeph::detail

// Declared in std so that writing such a container to a stream finds them.
namespace std {

inline std::ostream& operator<<(std::ostream& os, std::vector<double> const& values)
{
    return zeph::detail::print_comma_separated(os, values);
}

inline std::ostream& operator<<(std::ostream& os, std::vector<zeph::interval> const& values)
{
    return zeph::detail::print_comma_separated(os, values);
}

inline std::ostream& operator<<(std::ostream& os, std::vector<unsigned> const& values)
{
    return zeph::detail::print_comma_separated(os, values);
}

// Each element through the stream's bool output, so 0 or 1 unless the caller
// switched the stream to words.
inline std::ostream& operator<<(std::ostream& os, std::vector<bool> const& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) os << ',';
        os << static_cast<bool>(values[i]);
    }
    return os;
}

// "{(key,v0,v1,...),...}"; a key with an empty vector prints as "(key,)".
inline std::ostream& operator<<(std::ostream& os, std::map<int, std::vector<double>> const& entries)
{
    os << '{';
    bool first = true;
    for (auto const& [key, values] : entries) {
        if (!first) os << ',';
        os << '(' << key << ',' << values << ')';
        first = false;
    }
    return os << '}';
}

}  // namespace std
