// The nesting scan that guards the XML readers: what opens a level and what
// does not.
#include <cstring>

#include <gtest/gtest.h>

#include "Utils/XmlNesting.h"

// Each row gives a text, a depth limit and the expected answer. Three nested open elements fail a
// limit of 2, while a self-closed third one passes it; surplus end tags, unfinished markup and
// empty text are not failures by themselves.
TEST(XmlNesting, LevelsAreCountedLikeTheParserNestsThem)
{
    const struct
    {
        const char* pszText;
        int nMaxDepth;
        bool bWithin;
    } cases[] = {
        {"<a><b/><c>x</c></a>", 2, true},
        {"<a><b><c/></b></a>", 2, true},
        {"<a><b><c></c></b></a>", 2, false},
        {"<!-- <a><a><a> --><a/>", 1, true},
        {"<![CDATA[<a><a><a>]]>", 0, true},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a x=\"<b>\" y='/'></a>", 1, true},
        {"<a><a", 1, false},
        {"</a></a><a>", 1, true},
        {"<a><a><a", 256, true},
        {"", 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bWithin, XmlNesting::IsWithinDepth(c.pszText, strlen(c.pszText), c.nMaxDepth)) << c.pszText;
}
