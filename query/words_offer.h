#pragma once
// "Did you mean" on the query window's message line: while the line offers words, a click on it,
// or Enter in it, asks for the query to run again with those words in Words.

#include <QObject>
#include <QString>

class QLineEdit;

namespace jov::query {

class WordsOffer : public QObject {
    Q_OBJECT
public:
    // Watches line, which it does not own.
    explicit WordsOffer(QLineEdit* line);

    // The words the line offers now, after it shows the message that names them; empty offers
    // nothing.
    void offer(const QString& words);
    const QString& offered() const { return words_; }

signals:
    // The user took the offer: the words to put into Words before the query runs again.
    void accepted(const QString& words);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take();

    QLineEdit* line_;
    QString words_;
};

} // namespace jov::query
