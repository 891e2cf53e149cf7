// The window in the user's language and regional settings. Runs under a Brazilian locale whose
// time format is Finnish ("H.mm"), so that both separators differ from the "." and ":" the
// program falls back on.

#include "MainWindowFixture.h"
#include "QtTranslations.h"
#include "RegionalSettings.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QTest>

class TSystemLocaleTest : public QObject, private TMainWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void typingFieldMenuInPortuguese();
    void separatorsReadAtStart();
};

namespace {

// What the user reads in a menu: the entry without its accelerator mark and shortcut column.
QStringList EntryTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
        }
    }
    return texts;
}

} // namespace

void TSystemLocaleTest::initTestCase() {
    QCOMPARE(QLocale::system().name(), QStringLiteral("pt_BR"));
    QVERIFY(InstallQtTranslations(QLocale::system()));
}

void TSystemLocaleTest::typingFieldMenuInPortuguese() {
    QLineEdit* field = Edit(2);
    ClickInto(field);
    field->setText(QStringLiteral("abc"));
    const QPoint at = field->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &rightClick);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    const QStringList texts = EntryTexts(menu);
    menu->close();
    QCOMPARE(texts, (QStringList{"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Excluir",
                                 "Selecionar tudo"}));
}

void TSystemLocaleTest::separatorsReadAtStart() {
    SetRegionalSeparators(";", "-");
    TForm1 another;
    QCOMPARE(RegionalSeparators().Decimal, std::string(","));
    QCOMPARE(RegionalSeparators().Time, std::string("."));
}

QTEST_MAIN(TSystemLocaleTest)
#include "SystemLocaleTest.moc"
