// The log's timestamp: the locale's short date and long time, the time without its zone.
#include "shell/timestamp.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Timestamp, TheLongTimeCarriesNoZoneInAnyLocale) {
    // A time in UTC, whose zone Qt's long formats would name "UTC".
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 55, 28), QTimeZone::utc());
    // Asks Qt for its whole locale list, so the checks below are not tied to a few chosen
    // languages. The size check keeps a short or empty list from passing with little or nothing
    // tested.
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(all.size(), 100);
    for (const QLocale& locale : all) {
        SCOPED_TRACE(locale.name().toStdString() + " [" + locale.timeFormat(QLocale::LongFormat).toStdString() + "]");
        const QString text = jov::timestamp(when, locale);
        EXPECT_FALSE(text.contains("UTC")) << text.toStdString();
        EXPECT_FALSE(text.contains("GMT")) << text.toStdString();
        // Cuts the short date off by its length, which relies on the text starting with it. For
        // en_US, "3/7/24 9:55:28 AM" leaves " 9:55:28 AM", and the blank is then checked and
        // dropped.
        const QString time = text.mid(locale.toString(when.date(), QLocale::ShortFormat).size());
        ASSERT_TRUE(time.startsWith(' ')) << text.toStdString();
        const QString bare = time.mid(1);
        // front() and back() below need a non-empty string. An ASSERT ends the whole test at the
        // first bad locale, while an EXPECT lets the loop go on.
        ASSERT_FALSE(bare.isEmpty());
        // A separator or bracket left at either end would show that the zone was taken out without
        // what framed it.
        for (QChar edge : {bare.front(), bare.back()})
            EXPECT_FALSE(edge.isSpace() || edge == ',' || edge == '(' || edge == ')' || edge == '[' || edge == ']')
                << "'" << bare.toStdString() << "'";
        // Every other field of the long time is kept.
        EXPECT_TRUE(bare.contains(locale.toString(28))) << bare.toStdString();
    }
}

TEST(Timestamp, TheZoneGoesWithTheBracketsAndSeparatorsThatFramedIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "h:mm:ss AP"},       {"de_DE", "HH:mm:ss"},  {"ca_ES", "H:mm:ss"},
        {"nds_DE", "'Klock' H.mm:ss"}, {"zh_TW", "Bh:mm:ss"},  {"be_BY", "HH:mm:ss"},
        {"sq_AL", "h:mm:ss AP"},       {"yue_CN", "HH:mm:ss"}, {"nn_NO", "'kl'. HH:mm:ss"},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(jov::longTimeFormatWithoutZone(QLocale(QString::fromLatin1(name))), QString::fromUtf8(format))
            << name << " [" << QLocale(QString::fromLatin1(name)).timeFormat(QLocale::LongFormat).toStdString() << "]";
}

TEST(Timestamp, ShortDateBlankLongTimeAndTheDateAloneAtMidnight) {
    const QLocale us("en_US");
    EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 3, 7), QTime(15, 4, 5), QTimeZone::utc()), us), "3/7/24 3:04:05 PM");
    EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 3, 7), QTime(15, 4, 5)), QLocale("de_DE")), "07.03.24 15:04:05");
    // Exactly 0:00:00 drops both the time and the blank before it; one second later the full form
    // is back, as 12:00:01 AM.
    EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 3, 7), QTime(0, 0, 0)), us), "3/7/24");
    EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 3, 7), QTime(0, 0, 1)), us), "3/7/24 12:00:01 AM");
}

// The log's own form, without a locale given, is the system's: the one the environment names when
// the program starts, here German in a child process.
TEST(Timestamp, WithoutALocaleTheSystemsAsTheEnvironmentNamesIt) {
    // Set only in the re-executed child, which runs this same test. The return below keeps it from
    // forking again.
    if (std::getenv("JOV_TIMESTAMP_CHILD")) {
        EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 3, 7), QTime(15, 4, 5))).toStdString(), "07.03.24 15:04:05");
        EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 3, 7), QTime(0, 0, 0))).toStdString(), "07.03.24");
        EXPECT_EQ(jov::timestamp(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 1))).toStdString(), "31.12.24 00:00:01");
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Changed after the fork, so the parent's environment and its other tests stay as they
        // were. LC_ALL outranks LANG and the other LC_ variables.
        setenv("JOV_TIMESTAMP_CHILD", "1", 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        const char* filter = "--gtest_filter=Timestamp.WithoutALocaleTheSystemsAsTheEnvironmentNamesIt";
        // Starts this same binary afresh, so the locale is read from the new environment, and the
        // filter limits it to this test. execl returns only on failure.
        execl("/proc/self/exe", "timestamp_child", filter, static_cast<char*>(nullptr));
        // Leaves without running the exit handlers copied from the parent; 127 fails the parent's
        // check for 0.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";
}

} // namespace
