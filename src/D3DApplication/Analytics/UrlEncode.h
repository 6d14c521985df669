// Text helpers of the analytics hits: percent-encoding of query values, and
// the test that decides between a numeric and a text parameter.
#pragma once

#include <string>

// ASCII letters, digits and "-._~" stay; every other byte becomes "%XX"
// (upper-case hexadecimal of the unsigned byte).
std::string UrlEncode(const std::string& text);

// Non-empty and only "0" to "9".
bool IsAllDigits(const std::string& text);
