// The program itself, started as a user would start it.

#include <QProcess>
#include <QTest>

class TStartUpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutDisplaySaysSoAndFails();
};

void TStartUpTest::withoutDisplaySaysSoAndFails() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, since a value such as offscreen inherited from the test run would
    // let Qt start without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TECLANDIA_EXECUTABLE), {});
    // False if the program never starts or still runs after 30 seconds; the exit status and code
    // below mean something only once it has ended.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("nenhum display gráfico disponível")),
             qPrintable(errors));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TStartUpTest)
#include "StartUpTest.moc"
