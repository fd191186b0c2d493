#include "TestMain.h"
#include "platform/browser/CommandLine.h"
#include "platform/browser/ProcessRole.h"

Q_DECLARE_METATYPE(ProcessRole)

class TestProcessRole : public QObject
{
    Q_OBJECT
private slots:
    void roleFromTypeSwitch_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ProcessRole>("role");
        const QString exe = QStringLiteral("/opt/tuvo/tuvoApplication");
        QTest::newRow("no switches") << QStringList{exe} << ProcessRole::Browser;
        QTest::newRow("other switches")
            << QStringList{exe, QStringLiteral("--url=http://x/?type=renderer")} << ProcessRole::Browser;
        QTest::newRow("renderer") << QStringList{exe, QStringLiteral("--type=renderer")}
                                  << ProcessRole::Renderer;
        QTest::newRow("renderer among others")
            << QStringList{exe, QStringLiteral("--lang=zh-CN"), QStringLiteral("--type=renderer"),
                           QStringLiteral("--x")}
            << ProcessRole::Renderer;
        QTest::newRow("single dash") << QStringList{exe, QStringLiteral("-type=renderer")}
                                     << ProcessRole::Renderer;
        QTest::newRow("gpu process") << QStringList{exe, QStringLiteral("--type=gpu-process")}
                                     << ProcessRole::OtherHelper;
        QTest::newRow("zygote") << QStringList{exe, QStringLiteral("--type=zygote")}
                                << ProcessRole::OtherHelper;
        QTest::newRow("begins with renderer")
            << QStringList{exe, QStringLiteral("--type=renderer2")} << ProcessRole::OtherHelper;
        QTest::newRow("case differs")
            << QStringList{exe, QStringLiteral("--type=Renderer")} << ProcessRole::OtherHelper;
        QTest::newRow("empty type") << QStringList{exe, QStringLiteral("--type=")}
                                    << ProcessRole::OtherHelper;
        QTest::newRow("type without value")
            << QStringList{exe, QStringLiteral("--type")} << ProcessRole::OtherHelper;
        QTest::newRow("switch name differs")
            << QStringList{exe, QStringLiteral("--types=renderer")} << ProcessRole::Browser;
        QTest::newRow("after end of switches")
            << QStringList{exe, QStringLiteral("--"), QStringLiteral("--type=renderer")}
            << ProcessRole::Browser;
        QTest::newRow("plain argument")
            << QStringList{exe, QStringLiteral("type=renderer")} << ProcessRole::Browser;
    }

    void roleFromTypeSwitch()
    {
        QFETCH(QStringList, arguments);
        QFETCH(ProcessRole, role);
        QCOMPARE(processRoleFor(CommandLine(arguments)), role);
    }

    void switchValuesAndAppending()
    {
        CommandLine line(QStringList{QStringLiteral("exe"), QStringLiteral("--url=http://h/a=b"),
                                     QStringLiteral("--use-views"), QStringLiteral("--"),
                                     QStringLiteral("file")});
        QCOMPARE(line.switchValue(QStringLiteral("url")), QStringLiteral("http://h/a=b"));
        QVERIFY(line.hasSwitch(QStringLiteral("use-views")));
        QCOMPARE(line.switchValue(QStringLiteral("use-views")), QString());
        QVERIFY(!line.hasSwitch(QStringLiteral("missing")));
        line.appendSwitch(QStringLiteral("process-per-site"));
        QCOMPARE(line.arguments(),
                 QStringList({QStringLiteral("exe"), QStringLiteral("--url=http://h/a=b"),
                              QStringLiteral("--use-views"), QStringLiteral("--process-per-site"),
                              QStringLiteral("--"), QStringLiteral("file")}));
        QCOMPARE(line.program(), QStringLiteral("exe"));
    }
};

TUVO_TEST_MAIN_CORE(TestProcessRole)
#include "tst_ProcessRole.moc"
