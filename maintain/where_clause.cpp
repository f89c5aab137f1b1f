/*
 * Turns the typed criteria into one SQL where clause in a single pass, stopping at the first text
 * it refuses.
 */
#include "maintain/where_clause.h"

#include "db/nul_character.h"
#include "db/whole_number.h"

namespace jov::maintain {

CriteriaClause buildCriteriaClause(const std::vector<Criterion>& criteria) {
    // A refusal starts from a fresh clause, so its sql stays empty and the conditions gathered so
    // far are dropped.
    auto refuse = [](const Criterion& c, std::string message) {
        CriteriaClause r;
        r.field = c.field;
        r.text = c.text;
        r.message = std::move(message);
        return r;
    };
    CriteriaClause w;
    // The always-true test lets every condition begin with "and": Issue 7 gives " where 1 = 1 and
    // issue = 7".
    w.sql = " where 1 = 1";
    for (const Criterion& c : criteria) {
        if (c.text.empty())
            continue;
        if (holdsNul(c.text))
            return refuse(c, holdsNulMessage(c.field));
        if (c.match == Match::WholeNumber) {
            const WholeNumber n = parseWholeNumber(c.text);
            if (!n.ok())
                return refuse(c, wholeNumberMessage(c.field, c.text, n.status));
            w.sql += " and " + c.column + " = " + std::to_string(n.value);
        } else {
            w.sql += " and " + c.column + " like " + containsLiteral(c.text);
        }
    }
    return w;
}

} // namespace jov::maintain
