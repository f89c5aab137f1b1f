#pragma once
// The program's application object. Every handler is connected through jov::guarded, so no
// exception should reach the event loop; notify() is the last net that shows one which does, by
// the default error report, and lets the program go on.

#include <QApplication>

namespace jov {

class JovApplication : public QApplication {
    Q_OBJECT
public:
    JovApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace jov
