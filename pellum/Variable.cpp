/*
 * Gives a variable its own heap copy of its name, with null kept as null, and frees it on
 * destruction.
 */
#include "pellum/Variable.hpp"

#include <cstring>

namespace pellum {

namespace {

char* copyOf(char const* text)
{
    if (text == nullptr) return nullptr;
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

}  // namespace

Variable::Variable(char const* name) : _name(copyOf(name)) {}

Variable::Variable(Variable const& other) : _name(copyOf(other._name)) {}

Variable& Variable::operator=(Variable const& other)
{
    if (this != &other) {
        // Copying comes first, so a failed allocation leaves the old name in place.
        char* copy = copyOf(other._name);
        delete[] _name;
        _name = copy;
    }
    return *this;
}

Variable::~Variable() { delete[] _name; }

}  // namespace pellum
