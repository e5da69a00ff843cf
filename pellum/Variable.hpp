#pragma once
// The name part of a variable. The object owns its own copy of the text, so
// copies of a variable never share (and never both free) one name.

namespace pellum {

class Variable {
public:
    explicit Variable(char const* name = nullptr);
    Variable(Variable const& other);
    Variable& operator=(Variable const& other);
    ~Variable();

    // Null for a variable without a name.
    char const* name() const { return _name; }

private:
    char* _name;
};

}  // namespace pellum
