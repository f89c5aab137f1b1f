# Writes OUTPUT, a C++ source that defines jov::schemaSql() over the bytes of INPUT (db/schema.sql).
# The bytes are written as numbers, so that no text of the schema can end or change the literal.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Written by db/embed_schema.cmake from db/schema.sql at build time.
#include \"db/schema.h\"

namespace jov {
namespace {
const char schemaText[] = {
    ${bytes}0x00};
} // namespace

std::string_view schemaSql() {
    return std::string_view(schemaText, sizeof schemaText - 1);
}

} // namespace jov
")
