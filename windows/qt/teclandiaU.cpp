#include "teclandiaU.h"

#include "AppIcon.h"
#include "DesignFonts.h"
#include "ErrorBox.h"
#include "Errors.h"
#include "ExerciseResult.h"
#include "Lessons.h"
#include "Placement.h"
#include "RegionalFromLocale.h"
#include "StatusBar.h"
#include "TypingField.h"
#include "Unit2.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <limits>

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Labels grow and shrink with their text; their left and top edges stay put.
void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

QLabel* MakeLabel(QWidget* parent, const char* name, QPoint topLeft, const QFont& font,
                  const QColor& colour, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->move(topLeft);
    SetLabelText(label, text);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(caption);
    button->setGeometry(geometry);
    // Enter presses a button only while it holds the focus; the window has no default button.
    button->setDefault(false);
    button->setAutoDefault(true);
    return button;
}

TTypingField* MakeField(QWidget* parent, int n, const QFont& font) {
    auto* field = new TTypingField(parent);
    field->setObjectName(QStringLiteral("Edit%1").arg(n));
    field->setAccessibleName(QStringLiteral("Linha %1").arg(n));
    field->setFont(font);
    field->setGeometry(88, 64 + 32 * (n - 1), 465, 26);
    return field;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("TECLANDIA"));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(649, 374);
    setFont(WindowFont());
    // A locked field hands the focus to the window itself (setFocus needs no policy); neither
    // Tab nor a click on the background takes it there.
    setFocusPolicy(Qt::NoFocus);

    CreateControls();
    SetTabOrder();
    ConnectEvents();
    ApplyRegionalSettings(QLocale::system());
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    const QFont arial16 = DesignFont(ArialFace, 16);
    const QFont arial16Bold = DesignFont(ArialFace, 16, true);

    Edit1 = MakeField(this, 1, arial16);
    Label1 = MakeLabel(this, "Label1", {72, 280}, arial16Bold, Red, {});
    Button1 = MakeButton(this, "Button1", QStringLiteral("Sair"), {400, 280, 97, 41});
    Edit2 = MakeField(this, 2, arial16);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("Seletor de aulas"));
    ComboBox1->setEditable(true);
    // Typed text only reports a change; it never becomes an entry, and nothing completes it.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setCompleter(nullptr);
    ComboBox1->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    // On leaving the text part Qt would pick the entry matching the typed text and report it
    // as a pick; that would start a second lesson inside the focus move of the first.
    QObject::disconnect(ComboBox1->lineEdit(), SIGNAL(editingFinished()), ComboBox1, nullptr);
    for (std::string_view entry : SelectorEntryTexts()) {
        ComboBox1->addItem(FromUtf8(entry));
    }
    ComboBox1->setMaxVisibleItems(8);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QStringLiteral("Aulas"));
    ComboBox1->setGeometry(16, 24, 60, 21);

    Label2 = MakeLabel(this, "Label2", {96, 24}, arial16, Navy,
                       QStringLiteral("CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA"));
    Edit3 = MakeField(this, 3, arial16);
    Label4 = MakeLabel(this, "Label4", {184, 280}, arial16Bold, Red, {});
    Label5 = MakeLabel(this, "Label5", {16, 280}, DesignFont(WindowFace, 13), Navy,
                       QStringLiteral("TEMPO:"));
    Edit4 = MakeField(this, 4, arial16);
    Edit5 = MakeField(this, 5, arial16);
    Label8 = MakeLabel(this, "Label8", {224, 280}, DesignFont(ArialFace, 13), Navy,
                       QStringLiteral("TOQUES POR SEGUNDO"));

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 349, 649, 25);

    Button2 = MakeButton(this, "Button2", QStringLiteral("Informações"), {536, 280, 97, 41});
    Label3 = MakeLabel(this, "Label3", {184, 240}, arial16Bold, Silver,
                       QStringLiteral("www.teclandia.example"));

    SetResultVisible(false);
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {Edit1, Button1, Edit2, ComboBox1, Edit3, Edit4, Edit5, Button2};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

void TForm1::ConnectEvents() {
    // A pick reports itself through activated (also when the same entry is picked again), an
    // edit of the text through textEdited: never both, and never a change made by the program.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });

    Edit1->OnKeyPress = [this] { Edit1KeyPress(); };
    Edit2->OnKeyPress = [this] { Edit2KeyPress(); };
    Edit3->OnKeyPress = [this] { Edit3KeyPress(); };
    Edit4->OnKeyPress = [this] { Edit4KeyPress(); };
    Edit5->OnKeyPress = [this] { Edit5KeyPress(); };
    Edit5->OnExit = [this] { Edit5Exit(); };

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TTypingField* TForm1::Field(int n) const {
    const std::array<TTypingField*, LineCount> fields{Edit1, Edit2, Edit3, Edit4, Edit5};
    return fields.at(static_cast<std::size_t>(n - 1));
}

void TForm1::ComboBox1Change() {
    try {
        StartLesson(ExerciseState, *this, ComboBox1->currentIndex());
    } catch (const std::exception& error) {
        ReportError(ComboBox1, error);
    }
}

void TForm1::EditKeyPress(int n) {
    LineKeyPress(ExerciseState, *this, n);
}

void TForm1::Edit5Exit() {
    FinishExercise(ExerciseState, *this);
}

void TForm1::ShowCentred() {
    CentreOnPrimaryScreenWhenFramed(this);
    show();
    activateWindow();
}

void TForm1::Button1Click() {
    close();
}

void TForm1::Button2Click() {
    QPointer<QWidget> previous = QApplication::focusWidget();
    if (!Form2 && MakesInfoWindow) {
        OwnInfoWindow = std::make_unique<TForm2>();
        Form2 = OwnInfoWindow.get();
    }
    if (Form2) {
        Form2->exec();
    }
    RestoreFocus(this, previous);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        ApplyRegionalSettings(QLocale::system());
    }
    QWidget::changeEvent(event);
}

void TForm1::SetModelLine(std::string_view text) {
    const QString line = FromUtf8(text);
    SetLabelText(Label2, line);
    // A screen reader reads a field's description after its name when the focus enters it: the
    // learner hears "Linha 1" and then the line to copy.
    for (int n = 1; n <= LineCount; ++n) {
        Field(n)->setAccessibleDescription(line);
    }
}

void TForm1::ClearLine(int n) {
    // setText, unlike clear(), also drops the undo history: Ctrl+Z cannot bring back an earlier
    // lesson's text, and a large paste is not kept alive by it.
    Field(n)->setText(QString());
}

void TForm1::SetLineEnabled(int n, bool enabled) {
    TTypingField* field = Field(n);
    if (!enabled && focusWidget() == field) {
        // Left to itself Qt would pass the focus on as if Tab had been pressed. The window takes
        // it instead, and the field's exit runs here, before the lock.
        setFocus(Qt::OtherFocusReason);
    }
    field->setEnabled(enabled);
}

void TForm1::FocusLine(int n) {
    TTypingField* field = Field(n);
    if (!field->isEnabled() || !field->isVisibleTo(this)) {
        throw TExerciseError(ErrCannotFocus);
    }
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

std::int32_t TForm1::LineLength(int n) {
    return Field(n)->CharacterCount();
}

void TForm1::SetStatusMessage(std::string_view text) {
    StatusBar1->SetPanelText(MessagePanel, FromUtf8(text));
}

void TForm1::SetElapsedText(std::string_view text) {
    SetLabelText(Label1, FromUtf8(text));
}

void TForm1::SetRateText(std::string_view text) {
    SetLabelText(Label4, FromUtf8(text));
}

void TForm1::SetResultVisible(bool visible) {
    for (QLabel* label : {Label5, Label1, Label8, Label4}) {
        label->setVisible(visible);
    }
}
