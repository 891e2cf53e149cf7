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

const Design::TControl& Control(Design::TForm1Control id) {
    return Design::ControlOf(id);
}

QFont FontOf(const Design::TControl& design) {
    return design.Font ? DesignFont(*design.Font) : WindowFont();
}

QRect BoundsOf(const Design::TControl& design) {
    return {design.Bounds.Left, design.Bounds.Top, design.Bounds.Width, design.Bounds.Height};
}

QLabel* MakeLabel(QWidget* parent, Design::TForm1Control id) {
    const Design::TControl& design = Control(id);
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(design.Name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(FontOf(design));
    if (design.Colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, DesignColour(*design.Colour));
        label->setPalette(palette);
    }
    label->move(design.Bounds.Left, design.Bounds.Top);
    SetLabelText(label, QString::fromUtf8(design.Text));
    return label;
}

QPushButton* MakeButton(QWidget* parent, Design::TForm1Control id) {
    const Design::TControl& design = Control(id);
    const QString caption = QString::fromUtf8(design.Text);
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(design.Name));
    button->setAccessibleName(caption);
    button->setGeometry(BoundsOf(design));
    // Enter presses a button only while it holds the focus; the window has no default button.
    button->setDefault(false);
    button->setAutoDefault(true);
    return button;
}

TTypingField* MakeField(QWidget* parent, int n) {
    const Design::TControl& design = Control(Design::Fields.at(static_cast<std::size_t>(n - 1)));
    auto* field = new TTypingField(parent);
    field->setObjectName(QLatin1String(design.Name));
    field->setAccessibleName(QString::fromUtf8(design.AccessibleName));
    field->setFont(FontOf(design));
    field->setGeometry(BoundsOf(design));
    return field;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(Design::Form1.Name));
    setWindowTitle(QString::fromUtf8(Design::Form1.Caption));
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(Design::Form1.ClientWidth, Design::Form1.ClientHeight);
    setFont(WindowFont());
    // A locked field hands the focus to the window itself (setFocus needs no policy); neither
    // Tab nor a click on the background takes it there.
    setFocusPolicy(Qt::NoFocus);

    CreateControls();
    SetTabOrder();
    ConnectEvents();
    // The separators come from the locale the program was started in (LANG, LC_*); on Linux
    // nothing announces a change of it to a running program, so they are read once, here.
    ApplyRegionalSettings(QLocale::system());
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    Edit1 = MakeField(this, 1);
    Label1 = MakeLabel(this, Design::mwLabel1);
    Button1 = MakeButton(this, Design::mwButton1);
    Edit2 = MakeField(this, 2);

    const Design::TControl& combo = Control(Design::mwComboBox1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QLatin1String(combo.Name));
    ComboBox1->setAccessibleName(QString::fromUtf8(combo.AccessibleName));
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
    ComboBox1->setMaxVisibleItems(Design::SelectorVisibleEntries);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString::fromUtf8(combo.Text));
    ComboBox1->setGeometry(BoundsOf(combo));

    Label2 = MakeLabel(this, Design::mwLabel2);
    Edit3 = MakeField(this, 3);
    Label4 = MakeLabel(this, Design::mwLabel4);
    Label5 = MakeLabel(this, Design::mwLabel5);
    Edit4 = MakeField(this, 4);
    Edit5 = MakeField(this, 5);
    Label8 = MakeLabel(this, Design::mwLabel8);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(BoundsOf(Control(Design::mwStatusBar1)));

    Button2 = MakeButton(this, Design::mwButton2);
    Label3 = MakeLabel(this, Design::mwLabel3);

    SetResultVisible(false);
}

void TForm1::SetTabOrder() {
    QWidget* previous = nullptr;
    for (const char* name : Design::Form1.TabOrder) {
        auto* control = findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        if (previous) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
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
    StatusBar1->SetPanelText(Design::MessagePanel, FromUtf8(text));
}

void TForm1::SetElapsedText(std::string_view text) {
    SetLabelText(Label1, FromUtf8(text));
}

void TForm1::SetRateText(std::string_view text) {
    SetLabelText(Label4, FromUtf8(text));
}

void TForm1::SetResultVisible(bool visible) {
    for (const char* name : Design::ResultLabels) {
        findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly)->setVisible(visible);
    }
}
