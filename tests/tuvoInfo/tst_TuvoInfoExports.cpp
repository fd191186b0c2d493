/*
 * Runs nm over the built library's dynamic symbol table, listing defined symbols only with
 * demangled names. Each output line must match the "value type name" pattern, and the collected
 * names must equal exactly the eight TuvoInfo members listed. Any extra exported symbol, or any
 * missing one, fails the comparison.
 */
#include "TestMain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The library's dynamic symbol table holds the class's public members and nothing else.
class TestTuvoInfoExports : public QObject
{
    Q_OBJECT

private slots:
    void exportsOnlyTheClass();
};

void TestTuvoInfoExports::exportsOnlyTheClass()
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "-C", TUVOINFO_LIBRARY});
    // nm gets up to 30 seconds to finish.
    QVERIFY(nm.waitForFinished(30000));
    QCOMPARE(nm.exitCode(), 0);

    // "value type name"; the demangled name may hold blanks.
    const QRegularExpression entry(QStringLiteral("^\\S*\\s+\\S\\s+(.+)$"));
    QSet<QString> symbols;
    const QStringList lines = QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        // A line that does not match fails the test, and the line itself is printed.
        QVERIFY2(match.hasMatch(), qPrintable(line));
        symbols.insert(match.captured(1));
    }
    const QSet<QString> expected{
        "TuvoInfo::operator=(TuvoInfo const&)",
        "TuvoInfo::getMacId(char*)",
        "TuvoInfo::getTimeStamp()",
        "TuvoInfo::getSha1(char*, char*)",
        "TuvoInfo::getTuvosn(char*, char*, char*)",
        "TuvoInfo::entryMusic(char*, char*, char*)",
        "TuvoInfo::DentryMusic(char*, char*, char*)",
        "TuvoInfo::getAppDataRomingPath(char*)",
    };
    QCOMPARE(symbols, expected);
}

TUVO_TEST_MAIN_CORE(TestTuvoInfoExports)
#include "tst_TuvoInfoExports.moc"
