// Percent-encoding of analytics query values and the digits rule.
#include "D3DApplication/Analytics/UrlEncode.h"

// Builds the result one byte at a time, so a multi-byte character becomes several escapes: the
// UTF-8 bytes C3 A9 give "%C3%A9".
std::string UrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text)
    {
        // Without the unsigned cast, a byte above 127 could be a negative char and index outside
        // kHex.
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool bPlain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (bPlain)
        {
            out += c;
        }
        else
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// A sign or a point makes the text non-numeric, so "-5" and "1.5" give false; the length is not
// limited.
bool IsAllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
