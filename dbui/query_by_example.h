#pragma once
// Query by example: a window's criteria controls take the places of its data-bound controls while
// the user types criteria, and give them back when the rows are shown again. The where clause is
// built elsewhere, from the texts this class reads.

#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace jov {

// The hints of the two buttons that every window querying by example has.
inline constexpr const char* entQryHint = "Clean all the fields and accept the new criteria for the next query";
inline constexpr const char* execQryHint = "Execute the query with previously defined criteria or no criteria at all";

class QueryByExample {
public:
    struct Pair {
        QWidget* dataBound;
        QWidget* criteria;           // a QLineEdit or a QPlainTextEdit
        bool takesHeight;            // the criteria control takes the data-bound control's height too
        bool keepsOwnHeight = false; // the criteria control keeps the height it was given
    };

    explicit QueryByExample(std::vector<Pair> pairs = {}, int criteriaHeight = 28);
    void add(QWidget* dataBound, QWidget* criteria, bool takesHeight, bool keepsOwnHeight = false);
    const std::vector<Pair>& pairs() const { return pairs_; }

    // Criteria entry: every criteria control is emptied and put over its data-bound control (place),
    // and the data-bound controls are hidden.
    void enter();
    // Puts every criteria control over its data-bound control: its left, top and width, and its
    // height when it takes the height, its own when it keeps it, else criteriaHeight scaled for the
    // criteria control's font (shell/control_layout.h). A window laying itself out again runs it
    // in either mode.
    void place();
    // After a layout that placed the controls on view for another font: the control of each pair
    // that is hidden takes the place of the one on view, as place() gives it; the criteria control
    // follows its data-bound control when both are on view or both hidden.
    void follow();
    // Criteria entry again after a query that found nothing or failed: the criteria keep their texts.
    void showCriteria();
    // Browse mode: the data-bound controls are shown and the criteria hidden.
    void leave();
    bool enteringCriteria() const { return entering_; }

    // The text of a criteria control, exactly as typed.
    static QString text(const QWidget* criteria);

private:
    QRect criteriaPlace(const Pair& p) const;
    void keepApart();

    std::vector<Pair> pairs_;
    int criteriaHeight_; // at the design font
    bool entering_ = false;
};

} // namespace jov
