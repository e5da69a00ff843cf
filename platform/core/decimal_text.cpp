/*
 * Turns numbers into text without regard to the locale.
 */
#include "platform/core/decimal_text.hpp"

#include <charconv>

namespace zeph {

std::string e2D(double value)
{
    // The longest shortest form has 24 characters, as in -1.7976931348623157e+308.
    char text[32];
    auto const end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string i2a(int value) { return std::to_string(value); }

}  // namespace zeph
