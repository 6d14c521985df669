// How deeply the elements of an XML text nest, counted by a plain scan
// before the text is parsed: the XML parser of our readers recurses once per
// level, building and freeing the tree alike, so a text nested tens of
// thousands of levels deep would run it out of stack. No file of ours nests
// more than a handful of levels; texts deeper than the bound are refused.
#pragma once

#include <cstddef>

namespace XmlNesting
{
// Far past any real effect or language file.
const int kMaxDepth = 256;

// Whether no element of the text lies more than nMaxDepth levels deep.
// Comments, CDATA sections, declarations and processing instructions open
// no level; an element cut off before its ">" counts as open.
bool IsWithinDepth(const char* pText, size_t nLength, int nMaxDepth = kMaxDepth);
} // namespace XmlNesting
