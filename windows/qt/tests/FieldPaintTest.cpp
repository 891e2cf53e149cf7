// The typing fields on screen: what the window shows is what the style draws, in every state a
// field is in, and a key's release repaints nothing yet restarts the cursor's blink.

#include "MainWindowFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <functional>

namespace {

// The flash time for one test, given back afterwards; 0 keeps the cursor shown.
class TFlashTime {
public:
    explicit TFlashTime(int ms) : Saved(QGuiApplication::styleHints()->cursorFlashTime()) {
        QGuiApplication::styleHints()->setCursorFlashTime(ms);
    }
    ~TFlashTime() { QGuiApplication::styleHints()->setCursorFlashTime(Saved); }
    TFlashTime(const TFlashTime&) = delete;
    TFlashTime& operator=(const TFlashTime&) = delete;

private:
    int Saved;
};

// Counts a widget's paint events and notes when the first one came.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    void Restart() {
        Count = 0;
        FirstAfterMs = -1;
        Since.start();
    }
    int Count = 0;
    qint64 FirstAfterMs = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && Count++ == 0) {
            FirstAfterMs = Since.elapsed();
        }
        return false;
    }

private:
    QElapsedTimer Since;
};

QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TFieldPaintTest;
// A change made to the main window before its picture is compared.
using TStep = std::function<void(TFieldPaintTest&)>;
Q_DECLARE_METATYPE(TStep)

class TFieldPaintTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void shownAsTheStyleDrawsIt_data();
    void shownAsTheStyleDrawsIt();
    void releaseRepaintsNothingButRestartsBlink();
};

void TFieldPaintTest::shownAsTheStyleDrawsIt_data() {
    QTest::addColumn<TStep>("step");
    // Each state a field's panel is copied in, or must not be copied from a stale picture in.
    QTest::newRow("focus, typed") << TStep([](auto&) { TypeKeys(3, 'a'); });
    QTest::newRow("focus, text selected") << TStep([](auto& f) {
        TypeKeys(3, 'a');
        f.Edit(1)->selectAll();
    });
    QTest::newRow("focus moved on") << TStep([](auto& f) {
        TypeKeys(2, 'a');
        f.Edit(2)->setFocus();
        TypeKeys(2, 'b');
    });
    QTest::newRow("line locked") << TStep([](auto& f) {
        TypeKeys(2, 'a');
        f.Form->SetLineEnabled(1, false);
        f.Edit(2)->setFocus();
    });
    QTest::newRow("field colours changed") << TStep([](auto& f) {
        TypeKeys(2, 'a');
        QPalette palette = f.Edit(1)->palette();
        palette.setColor(QPalette::Base, QColor(250, 240, 200));
        f.Edit(1)->setPalette(palette);
    });
    QTest::newRow("window colour changed") << TStep([](auto& f) {
        TypeKeys(2, 'a');
        QPalette palette = f.Form->palette();
        palette.setColor(QPalette::Window, QColor(200, 220, 250));
        f.Form->setPalette(palette);
    });
}

void TFieldPaintTest::shownAsTheStyleDrawsIt() {
    QFETCH(TStep, step);
    const TFlashTime steady(0);
    // The panel picture is made at the first paint: draw the window once before the change.
    TypeKey('z');
    QCoreApplication::processEvents();
    step(*this);
    QCoreApplication::processEvents();

    // The screen shows the window's backing store; a grab draws every control afresh.
    const QImage shown = Rgb(QGuiApplication::primaryScreen()->grabWindow(Form->winId()).toImage());
    const QImage drawn = Rgb(Form->grab().toImage());
    QCOMPARE(shown.size(), drawn.size());
    QVERIFY(shown == drawn);
}

void TFieldPaintTest::releaseRepaintsNothingButRestartsBlink() {
    TPaintCounter paints(Edit(1));
    {
        const TFlashTime slow(2000);
        QTest::keyPress(Edit(1), Qt::Key_A, Qt::NoModifier);
        paints.Restart();
        QCoreApplication::processEvents();
        QVERIFY(paints.Count > 0); // the letter
        paints.Restart();
        QTest::keyRelease(Edit(1), Qt::Key_A, Qt::NoModifier);
        QCoreApplication::processEvents();
        QCOMPARE(paints.Count, 0);
    }
    // The cursor first hides half a flash time after the release, not after the press.
    const TFlashTime fast(200);
    QTest::keyPress(Edit(1), Qt::Key_B, Qt::NoModifier);
    QCoreApplication::processEvents();
    QTest::qWait(40);
    QTest::keyRelease(Edit(1), Qt::Key_B, Qt::NoModifier);
    paints.Restart();
    QTRY_VERIFY_WITH_TIMEOUT(paints.Count > 0, 2000);
    // A coarse timer may fire up to 5 % early; from the press it would come after 60 ms.
    QVERIFY2(paints.FirstAfterMs >= 90, qPrintable(QString::number(paints.FirstAfterMs)));
    QCOMPARE(Edit(1)->text(), QStringLiteral("ab"));
}

QTEST_MAIN(TFieldPaintTest)
#include "FieldPaintTest.moc"
