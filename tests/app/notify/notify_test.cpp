// The application object's last net: an exception that escapes an event handler inside Qt's
// delivery is shown by the default error report, and the program goes on. This test program runs
// on the program's own application object instead of a plain QApplication.
#include "app/jov_application.h"
#include "tests/common/recording_desktop.h"

#include <QEvent>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// Throws from its own event handling, past any guarded connection.
class Thrower : public QObject {
public:
    static constexpr QEvent::Type knownError = QEvent::Type(QEvent::User + 1);
    static constexpr QEvent::Type unknownError = QEvent::Type(QEvent::User + 2);
    int handled = 0;

    bool event(QEvent* e) override {
        if (e->type() == knownError)
            throw std::runtime_error("The disk is full");
        if (e->type() == unknownError)
            throw 42;
        if (e->type() == QEvent::User)
            ++handled;
        return QObject::event(e);
    }
};

TEST(Notify, AnEscapedExceptionIsReportedAndDeliveryGoesOn) {
    ASSERT_NE(qobject_cast<jov::JovApplication*>(QCoreApplication::instance()), nullptr);
    jov::test::RecordingDesktop desktop;
    Thrower target;

    QEvent known(Thrower::knownError);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &known));
    QEvent unknown(Thrower::unknownError);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &unknown));
    EXPECT_EQ(desktop.errors, QStringList({"The disk is full", "An unknown error occurred."}));

    // Posted events go through the same net, and the next event is still delivered.
    QCoreApplication::postEvent(&target, new QEvent(Thrower::knownError));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop.errors.size(), 3);
    EXPECT_EQ(target.handled, 1);
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    jov::JovApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
