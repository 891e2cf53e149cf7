// The program itself, started as a user would start it.

#include <QProcess>
#include <QTest>

// The program runs as a child process, so its exit status and both output streams can be checked
// from outside.
class TStartUpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutDisplaySaysSoAndFails_data();
    void withoutDisplaySaysSoAndFails();
};

void TStartUpTest::withoutDisplaySaysSoAndFails_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // An empty variable name means that nothing is put back after the removals.
    QTest::newRow("nothing set") << QString() << QString() << "nenhum display gráfico disponível";
    QTest::newRow("empty DISPLAY") << "DISPLAY"
                                   << ""
                                   << "nenhum display gráfico disponível";
    // A display that is set but that nobody serves: the window system fails inside Qt.
    QTest::newRow("dead X display") << "DISPLAY"
                                    << ":397"
                                    << "não foi possível abrir o display";
    QTest::newRow("dead Wayland socket") << "WAYLAND_DISPLAY"
                                         << "teclandia-nobody-here"
                                         << "não foi possível abrir o display";
}

void TStartUpTest::withoutDisplaySaysSoAndFails() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These come from the session running the tests. A display left in place, or a platform plugin
    // chosen by QT_QPA_PLATFORM, could let the program open its window and keep running.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    if (!variable.isEmpty()) {
        environment.insert(variable, value);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TECLANDIA_EXECUTABLE), {});
    // Half a minute is the limit for a program that starts up instead of giving up.
    QVERIFY(program.waitForFinished(30000));
    // A crash or an abort inside Qt would not count as a normal exit, so the program must end by
    // itself with code 1.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

// No GUI application object is created, so the test itself runs without a display.
QTEST_GUILESS_MAIN(TStartUpTest)
#include "StartUpTest.moc"
