#pragma once
// The AND/OR state of the query window's next query, held once: the starting clause, the joining
// word and every caption that shows the state are read from it.

#include <ostream>
#include <string_view>

namespace jov::query {

class QueryOperator {
public:
    bool isOr() const { return or_; }
    void toggle() {
        or_ = !or_;
        toggled_ = true;
    }

    // The where clause starts true in the AND state and false in the OR state, so that the
    // conditions joined to it decide: with none, every row is found, or none.
    std::string_view startingClause() const { return or_ ? " where 1 <> 1 " : " where 1 = 1 "; }
    // The joining word tells the AND of the window's creation from the AND toggled back to: the
    // query log shows which.
    std::string_view joiningWord() const { return or_ ? " or " : toggled_ ? " and " : " AND "; }
    // The state's name as "Operator to be used:" and the speed button show it.
    std::string_view name() const { return or_ ? "OR" : "AND"; }

    // The state read as the joining word it gives.
    bool operator==(std::string_view joiningWordText) const { return joiningWord() == joiningWordText; }
    friend std::ostream& operator<<(std::ostream& out, const QueryOperator& op) {
        return out << '"' << op.joiningWord() << '"';
    }

private:
    bool or_ = false;
    bool toggled_ = false; // since the window was made
};

} // namespace jov::query
