#pragma once
// A scanner for the plain XML that a worksheet's rows, the shared strings and a table's rows are written in,
// many times faster than expat on them. It knows elements, attributes, text, the five predefined entities and
// character references, and checks what expat checks of them (names, nesting, quotes, duplicate attributes,
// UTF-8, the characters XML allows, line ends and blanks in attributes as XML normalises them). Anything else
// (a comment, CDATA, a processing instruction, any other entity, a name beyond ASCII) it leaves to expat.

#include <cstddef>

#include "import/xls/xml_parser.h"

namespace jov {

// Gives the handler what expat would give it for the piece as the content of an element that no handler knows
// (as parseXmlPiece does), its text perhaps cut into other runs. The piece is read in place, and written over:
// its names and values are ended by nulls and decoded where they lie. False when the piece holds anything the
// scanner leaves to expat or is not well formed: the handler may then have been given part of it. Whatever a
// handler throws goes through.
bool scanXmlPiece(XmlHandler& handler, char* piece, std::size_t size);

} // namespace jov
