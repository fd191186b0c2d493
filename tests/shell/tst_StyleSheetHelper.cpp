// The style-sheet section editor: what a sheet becomes after one property is set.
#include "TestMain.h"
#include "shell/StyleSheetHelper.h"

#include <QLabel>
#include <QWidget>

// The table rows set one property in a sheet and compare the whole text that results. The other
// slots check setStyle on real widgets and the parser's state between sheets.
class TestStyleSheetHelper : public QObject
{
    Q_OBJECT
private slots:
    void updateSheetText_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        const QString url = QStringLiteral("url(:/images/play_moren.png)");
        // The layout of the output is fixed: each section is its name, then "{", then one
        // "key:value;" per line, then "}", each on its own line.
        QTest::newRow("empty sheet: one new section")
            << QString() << "QWidget#widgetPicBack"
            << "border-image" << url
            << "QWidget#widgetPicBack\n{\nborder-image:url(:/images/play_moren.png);\n}\n";
        // Both the section name and the key are matched without regard to case. The sheet keeps
        // its own spelling of both; only the value changes, and the space after the colon is
        // dropped.
        QTest::newRow("case-blind match keeps the sheet's letters")
            << "QWidget#widgetPicBack\n{\nBorder-Image: url(a.png);\nborder-radius:2px;\n}\n"
            << "qwidget#widgetpicback"
            << "border-image" << url
            << "QWidget#widgetPicBack\n{\nBorder-Image:url(:/images/"
               "play_moren.png);\nborder-radius:2px;\n}\n";
        // A section written on a single line is absent from the result, so only the newly added
        // section remains.
        QTest::newRow("one-line Qt form is dropped and replaced") << "QWidget#a { color: red; }"
                                                                  << "QWidget#b"
                                                                  << "color"
                                                                  << "blue"
                                                                  << "QWidget#b\n{\ncolor:blue;\n}\n";
        QTest::newRow("brace on the selector line eats the first property")
            << "QWidget#a {\ncolor: red;\nborder: none;\n}"
            << "QWidget#a {"
            << "margin"
            << "0"
            << "QWidget#a {\n{\nborder:none;\nmargin:0;\n}\n";
        // Spaces around keys and values are trimmed and blank lines between sections are dropped.
        // A missing ";" is added, and a new section is appended after the existing ones.
        QTest::newRow("untouched sections re-laid out in order")
            << "QLabel\n{\n  color :  red\n}\n\nQWidget#x\n{\nmargin:1px;\n}"
            << "QWidget#y"
            << "padding"
            << "2px"
            << "QLabel\n{\ncolor:red;\n}\nQWidget#x\n{\nmargin:1px;\n}\nQWidget#y\n{\npadding:2px;\n}\n";
        // Only the first colon separates key from value, so the "C:" inside the url stays in the
        // value.
        QTest::newRow("value with colons survives")
            << "QWidget#w\n{\nborder-image:url(C:/pics/a.png);\n}"
            << "QWidget#w"
            << "border-radius"
            << "2px"
            << "QWidget#w\n{\nborder-image:url(C:/pics/a.png);\nborder-radius:2px;\n}\n";
        // The line with no colon does not appear in the output; the key that matches is set as
        // usual.
        QTest::newRow("line without a colon is dropped") << "QWidget#w\n{\nnonsense\ncolor:red;\n}"
                                                         << "QWidget#w"
                                                         << "color"
                                                         << "blue"
                                                         << "QWidget#w\n{\ncolor:blue;\n}\n";
        // "};" and "} ;" both close a section, and both are written back as a plain "}".
        QTest::newRow("closing forms }; and } ;") << "A\n{\na:1;\n};\nB\n{\nb:2;\n} ;"
                                                  << "B"
                                                  << "b"
                                                  << "3"
                                                  << "A\n{\na:1;\n}\nB\n{\nb:3;\n}\n";
        // Key "X" matches "x". Of the two "x" lines, only the first gets the new value, and the
        // second stays.
        QTest::newRow("duplicates kept, first one set") << "A\n{\nx:1;\nx:2;\n}"
                                                        << "A"
                                                        << "X"
                                                        << "9"
                                                        << "A\n{\nx:9;\nx:2;\n}\n";
    }

    void updateSheetText()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Each row uses a fresh helper, so no parser state carries over from earlier rows.
        QCOMPARE(StyleSheetHelper().updateSheetText(sheet, section, key, value), expected);
    }

    // Several properties in one text; a bad part is skipped, the rest still written.
    void setStyleOnWidget()
    {
        QWidget widget;
        widget.setStyleSheet(QStringLiteral("QWidget#w\n{\ncolor:red;\n}\n"));
        // The text is split at ";". " broken " has no colon and is skipped, and the empty piece
        // between ";;" is ignored. color replaces the old value and border-image is appended.
        StyleSheetHelper().setStyle(&widget, QStringLiteral("QWidget#w"),
                                    QStringLiteral(" color: blue; broken ;;border-image:url(:/a.png) "));
        QCOMPARE(widget.styleSheet(),
                 QStringLiteral("QWidget#w\n{\ncolor:blue;\nborder-image:url(:/a.png);\n}\n"));
        // There is nothing to compare with a null widget; the call only has to return.
        StyleSheetHelper().setStyle(nullptr, QStringLiteral("QWidget#w"), QStringLiteral("color:red"));
    }

    // A sheet that ends in an open section leaves the parser inside it; the next sheet the same
    // editor reads starts outside any section all the same.
    void eachSheetIsParsedAfresh()
    {
        const QString open = QStringLiteral("QLabel#w\n{\ncolor:red;\n}\nQWidget#x\n{\nmargin:1px;");
        StyleSheetHelper editor;
        // The unclosed QWidget#x section is not returned, so only QLabel#w counts.
        QCOMPARE(editor.parseSheet(open).size(), 1);
        // Parsing the same text again with the same editor gives the same single section. The
        // editor therefore did not stay inside the section left open by the first parse.
        const QVector<StyleSheetSection> again = editor.parseSheet(open);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.at(0).name, QStringLiteral("QLabel#w"));

        QLabel label;
        label.setObjectName(QStringLiteral("w"));
        label.setStyleSheet(open);
        StyleSheetHelper().setStyle(&label, QStringLiteral("QLabel#w"),
                                    QStringLiteral("color:blue;background-color:green"));
        // The result holds only QLabel#w; the unclosed section is gone from the sheet.
        QCOMPARE(label.styleSheet(),
                 QStringLiteral("QLabel#w\n{\ncolor:blue;\nbackground-color:green;\n}\n"));
        // Qt takes the sheet: a section without a name would make it drop all of it.
        label.ensurePolished();
        // A blue WindowText colour shows that Qt applied the rewritten sheet, not just that the
        // text matches.
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
};

TUVO_TEST_MAIN_GUI(TestStyleSheetHelper)
#include "tst_StyleSheetHelper.moc"
