// What the way to the first frame leaves out: both windows built and the main one shown as the
// program does it, then a look at what the process has loaded. Alone in its process, so that no
// other test's windows load anything first.

#include "Unit2.h"
#include "teclandiaU.h"

#include <QApplication>
#include <QFile>
#include <QTest>

class TStartPathTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstFrameLoadsNoImagePlugin();
};

void TStartPathTest::firstFrameLoadsNoImagePlugin() {
    TForm1 Form1;
    TForm2 Form2;
    Form1.SetInfoWindow(&Form2);
    Form1.ShowCentred();
    QVERIFY(QTest::qWaitForWindowExposed(&Form1));
    // Painted in full, icons and all.
    QVERIFY(!Form1.grab().isNull());

    // The window icon is an image whose format is known; the close glyph of the hidden
    // information window is not drawn yet, so the style has not searched for it.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QByteArray imagePlugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/")) {
            imagePlugins += line + '\n';
        }
    }
    QVERIFY2(imagePlugins.isEmpty(), imagePlugins.constData());
}

QTEST_MAIN(TStartPathTest)
#include "StartPathTest.moc"
