// Outside text as a saved file's name: what is replaced, when the fallback name is taken, and how
// a long name is cut to the folder's limit with room for the temporary suffix of its writer.
#include "TestMain.h"
#include "core/PendingFile.h"
#include "core/SavedFileName.h"

#include <QTemporaryDir>
#include <QTextBoundaryFinder>

namespace {
const QString kSuffix = QStringLiteral(".m4r");
const QString kFallback = QStringLiteral("tuvo-bell");

QString cjk(int count)
{
    return QString(count, QChar(0x94c3)); // 铃, three bytes of UTF-8
}
} // namespace

class TestSavedFileName : public QObject
{
    Q_OBJECT
private slots:
    void replacedAndKept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("晨光") << QStringLiteral("晨光.m4r");
        QTest::newRow("separators and reserved")
            << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j") << QStringLiteral("a_b_c_d_e_f_g_h_i_j.m4r");
        QTest::newRow("C0 controls and NUL")
            << QString::fromUtf8("a\tb\nc", 5) + QChar(0) + QStringLiteral("d\x7f")
            << QStringLiteral("a_b_c_d_.m4r");
        QTest::newRow("C1 controls") << QStringLiteral("a") + QChar(0x85) + QChar(0x9b) + QStringLiteral("b")
                                     << QStringLiteral("a__b.m4r");
        QTest::newRow("bidi override")
            << QStringLiteral("evil\u202Egpj.exe") << QStringLiteral("evil_gpj.exe.m4r");
        QTest::newRow("bidi isolates and marks")
            << QStringLiteral("a\u2066b\u2069c\u200Fd\u061Ce") << QStringLiteral("a_b_c_d_e.m4r");
        QTest::newRow("zero width and byte-order mark")
            << QStringLiteral("a\u200Bb\u200Dc\uFEFFd") << QStringLiteral("a_b_c_d.m4r");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a_b_c.m4r");
        QTest::newRow("format character beyond the BMP")
            << QStringLiteral("a") + QString::fromUcs4(U"\U000E0001") + QStringLiteral("b")
            << QStringLiteral("a_b.m4r");
        QTest::newRow("half a surrogate pair")
            << QStringLiteral("a") + QChar(0xd83c) + QStringLiteral("b") + QChar(0xdfb5)
            << QStringLiteral("a_b_.m4r");
        QTest::newRow("a whole pair stays") << QStringLiteral("a🎵b") << QStringLiteral("a🎵b.m4r");
        QTest::newRow("blanks at the ends go")
            << QStringLiteral("  晨光 \u3000") << QStringLiteral("晨光.m4r");
        QTest::newRow("inner blanks stay") << QStringLiteral("a  b") << QStringLiteral("a  b.m4r");
        QTest::newRow("empty") << QString() << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("point") << QStringLiteral(".") << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("two points") << QStringLiteral("..") << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("points and blanks") << QStringLiteral(" . .. ") << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("blanks and a tab") << QStringLiteral("  \t ") << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("a tab inside") << QStringLiteral(" a\tb ") << QStringLiteral("a_b.m4r");
        QTest::newRow("ideographic blanks")
            << QStringLiteral("\u3000\u3000") << QStringLiteral("tuvo-bell.m4r");
        QTest::newRow("a hidden name stays itself") << QStringLiteral(".a") << QStringLiteral(".a.m4r");
    }
    void replacedAndKept()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(SavedFileName::fromText(text, kSuffix, kFallback, SavedFileName::kLongestIn255), name);
    }

    void longNamesFitWithTheTemporarySuffix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::newRow("70 CJK characters, 210 bytes") << cjk(70) << SavedFileName::kLongestIn255;
        QTest::newRow("200 CJK characters") << cjk(200) << SavedFileName::kLongestIn255;
        QTest::newRow("100 emoji, four bytes each")
            << QStringLiteral("🎵").repeated(100) << SavedFileName::kLongestIn255;
        QTest::newRow("flags, two code points each")
            << QStringLiteral("🇨🇳").repeated(60) << SavedFileName::kLongestIn255;
        QTest::newRow("combining marks")
            << QStringLiteral("e\u0301").repeated(150) << SavedFileName::kLongestIn255;
        QTest::newRow("ASCII") << QString(300, QLatin1Char('a')) << SavedFileName::kLongestIn255;
        QTest::newRow("a small folder limit") << cjk(200) << 100;
        QTest::newRow("cut leaves blanks at the end")
            << QString(208, QLatin1Char('a')) + QStringLiteral("   b") << SavedFileName::kLongestIn255;
    }
    void longNamesFitWithTheTemporarySuffix()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        const QString name = SavedFileName::fromText(text, kSuffix, kFallback, maxBytes);
        QVERIFY2(name.toUtf8().size() <= maxBytes, qPrintable(name));
        QVERIFY(name.endsWith(kSuffix));
        const QString base = name.chopped(kSuffix.size());
        // The longest start of the text that ends at a character boundary and fits.
        QVERIFY(text.startsWith(base));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        characters.setPosition(base.size());
        QVERIFY(characters.isAtBoundary());
        QCOMPARE(base, base.trimmed());
        const int next = characters.toNextBoundary();
        QVERIFY(next < 0 || text.left(next).trimmed().toUtf8().size() + kSuffix.size() > maxBytes ||
                text.left(next).trimmed() == base);
    }

    void shortNamesAreNotCut()
    {
        const QString name =
            SavedFileName::fromText(cjk(69), kSuffix, kFallback, SavedFileName::kLongestIn255);
        QCOMPARE(name, cjk(69) + kSuffix);
    }

    void folderLimitLeavesRoomForTheTemporarySuffix()
    {
        QTemporaryDir folder;
        QCOMPARE(PendingFile::kTemporarySuffixBytes,
                 PendingFile::temporaryPathOf(QStringLiteral("x")).toUtf8().size() - 1);
        QCOMPARE(SavedFileName::longestIn(folder.path()), 255 - PendingFile::kTemporarySuffixBytes);
        QCOMPARE(SavedFileName::kLongestIn255, 212);
        // A folder that cannot be asked is taken to have the common limit.
        QCOMPARE(SavedFileName::longestIn(folder.filePath(QStringLiteral("missing"))), 212);
        // A name of the longest size, with its temporary suffix, can be made there.
        const QString name =
            SavedFileName::fromText(cjk(200), kSuffix, kFallback, SavedFileName::longestIn(folder.path()));
        QFile file(PendingFile::temporaryPathOf(folder.filePath(name)));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    }
};

TUVO_TEST_MAIN_CORE(TestSavedFileName)
#include "tst_SavedFileName.moc"
