#include "maintain/where_clause.h"

#include "db/whole_number.h"

namespace jov::maintain {

std::string containsLiteral(std::string_view text) {
    std::string s = "'%";
    for (char c : text) {
        s += c;
        if (c == '\'')
            s += '\'';
    }
    s += "%'";
    return s;
}

WhereClause buildWhereClause(const std::vector<Criterion>& criteria) {
    WhereClause w;
    w.sql = " where 1 = 1";
    for (const Criterion& c : criteria) {
        if (c.text.empty())
            continue;
        if (c.match == Match::WholeNumber) {
            const WholeNumber n = parseWholeNumber(c.text);
            if (!n.ok()) {
                w.sql.clear();
                w.field = c.field;
                w.text = c.text;
                w.message = wholeNumberMessage(c.field, c.text, n.status);
                return w;
            }
            w.sql += " and " + c.column + " = " + std::to_string(n.value);
        } else {
            w.sql += " and " + c.column + " like " + containsLiteral(c.text);
        }
    }
    return w;
}

} // namespace jov::maintain
