#pragma once

// The design of both windows: layout, texts, colours, fonts and tab order, read by every front
// end. Plain data, no window library. Coordinates and font heights are pixels at 96 pixels per
// inch; a front end scales them to the screen's density. Texts are UTF-8.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Design {

inline constexpr int DesignDpi = 96;

struct TRgb {
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
};

inline constexpr TRgb Navy{0, 0, 128};
inline constexpr TRgb Red{255, 0, 0};
inline constexpr TRgb Silver{192, 192, 192};

// Height is the em height in pixels, without internal leading.
struct TFont {
    const char* Face;
    int PixelHeight;
    bool Bold;
};

inline constexpr const char* ArialFace = "Arial";
inline constexpr const char* WindowFace = "MS Sans Serif";
// The window face is a bitmap font, drawn exactly at the design's density but only at a few fixed
// sizes above it; this TrueType face has the same metrics and is drawn crisp at any size.
inline constexpr const char* CrispWindowFace = "Microsoft Sans Serif";

// The face a font is drawn in at dpi.
constexpr const char* FaceAt(const TFont& font, int dpi) {
    return dpi > DesignDpi && std::string_view(font.Face) == WindowFace ? CrispWindowFace
                                                                        : font.Face;
}

// The font of both windows and of every control that names none of its own.
inline constexpr TFont WindowFont{WindowFace, 11, false};
inline constexpr TFont Arial16{ArialFace, 16, false};
inline constexpr TFont Arial16Bold{ArialFace, 16, true};
inline constexpr TFont Arial13{ArialFace, 13, false};
inline constexpr TFont WindowFace13{WindowFace, 13, false};

struct TRect {
    int Left;
    int Top;
    int Width;
    int Height;
};

enum class TControlKind {
    ckField,       // a typing field: one-line text entry with a sunken border
    ckLabel,       // one line of text that sizes itself to the text, keeping its left and top
    ckParagraph,   // text wrapped at word boundaries within the width; the height follows
    ckButton,      // push button
    ckCloseButton, // push button with the stock close picture left of its caption
    ckComboBox,    // drop-down list with an editable text part
    ckStatusBar,   // the status bar, its panels below
    ckPanel,       // raised panel filling the window; the other controls lie on it
};
using enum TControlKind;

// Each designed control's identifier: its row in its window's table (Form1Controls,
// Form2Controls), in declaration order; the last one counts them. The windows take their controls
// by it, so a control the design does not have fails to compile; the tables are checked against
// the identifiers below.
// clang-format off
enum class TForm1Control {
    mwEdit1, mwLabel1, mwButton1, mwEdit2, mwComboBox1, mwLabel2, mwEdit3, mwLabel4, mwLabel5,
    mwEdit4, mwEdit5, mwLabel8, mwStatusBar1, mwButton2, mwLabel3, mwControlCount
};
enum class TForm2Control {
    iwPanel1, iwBitBtn1, iwLabel1, iwLabel2, iwLabel4, iwLabel5, iwLabel3, iwControlCount
};
// clang-format on
using enum TForm1Control;
using enum TForm2Control;

// A row's identifier, of either window.
struct TControlId {
    constexpr TControlId(TForm1Control id) : Form(1), Row(static_cast<std::size_t>(id)) {}
    constexpr TControlId(TForm2Control id) : Form(2), Row(static_cast<std::size_t>(id)) {}
    int Form;
    std::size_t Row;
};

struct TControl {
    TControlId Id;
    const char* Name;
    TControlKind Kind;
    TRect Bounds;
    const char* Text;
    const TFont* Font;  // nullptr: the window font
    const TRgb* Colour; // nullptr: the system's window-text colour
    bool InitiallyVisible;
    const char* AccessibleName; // nullptr: the caption serves
};

struct TForm {
    const char* Name;
    const char* Caption;
    int ClientWidth;
    int ClientHeight;
    std::span<const TControl> Controls; // in declaration order, which is also creation order
    std::span<const char* const> TabOrder;
};

// True when the window's table has a row for each identifier and every row carries the
// identifier of its own position, of that window: a row added, moved or dropped without its
// identifier breaks this, and so does an identifier without its row.
template <typename TId, std::size_t Count>
constexpr bool RowsMatchIdentifiers(const std::array<TControl, Count>& controls, TId count) {
    if (Count != static_cast<std::size_t>(count)) {
        return false;
    }
    const int form = TControlId(count).Form;
    for (std::size_t row = 0; row < Count; ++row) {
        if (controls[row].Id.Form != form || controls[row].Id.Row != row) {
            return false;
        }
    }
    return true;
}

// True when every name is that of a control in the table (the tab order, the result row).
template <std::size_t Count>
constexpr bool AllNamed(std::span<const TControl> controls,
                        const std::array<const char*, Count>& names) {
    for (const char* name : names) {
        bool found = false;
        for (const TControl& control : controls) {
            found = found || std::string_view(name) == control.Name;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// ---- The main window -------------------------------------------------------------------------

// clang-format off
inline constexpr std::array<TControl, 15> Form1Controls{{
    {mwEdit1, "Edit1", ckField, {88, 64, 465, 26}, "", &Arial16, nullptr, true, "Linha 1"},
    {mwLabel1, "Label1", ckLabel, {72, 280, 51, 19}, "", &Arial16Bold, &Red, false, nullptr},
    {mwButton1, "Button1", ckButton, {400, 280, 97, 41}, "Sair", nullptr, nullptr, true, nullptr},
    {mwEdit2, "Edit2", ckField, {88, 96, 465, 26}, "", &Arial16, nullptr, true, "Linha 2"},
    {mwComboBox1, "ComboBox1", ckComboBox, {16, 24, 60, 21}, "Aulas", nullptr, nullptr, true,
     "Seletor de aulas"},
    {mwLabel2, "Label2", ckLabel, {96, 24, 409, 18}, "CLICK NO BOTÃO AO LADO PARA ESCOLHER A AULA",
     &Arial16, &Navy, true, nullptr},
    {mwEdit3, "Edit3", ckField, {88, 128, 465, 26}, "", &Arial16, nullptr, true, "Linha 3"},
    {mwLabel4, "Label4", ckLabel, {184, 280, 18, 19}, "", &Arial16Bold, &Red, false, nullptr},
    {mwLabel5, "Label5", ckLabel, {16, 280, 51, 16}, "TEMPO:", &WindowFace13, &Navy, false,
     nullptr},
    {mwEdit4, "Edit4", ckField, {88, 160, 465, 26}, "", &Arial16, nullptr, true, "Linha 4"},
    {mwEdit5, "Edit5", ckField, {88, 192, 465, 26}, "", &Arial16, nullptr, true, "Linha 5"},
    {mwLabel8, "Label8", ckLabel, {224, 280, 155, 16}, "TOQUES POR SEGUNDO", &Arial13, &Navy, false,
     nullptr},
    {mwStatusBar1, "StatusBar1", ckStatusBar, {0, 349, 649, 25}, "", nullptr, nullptr, true,
     nullptr},
    {mwButton2, "Button2", ckButton, {536, 280, 97, 41}, "Informações", nullptr, nullptr, true,
     nullptr},
    {mwLabel3, "Label3", ckLabel, {184, 240, 274, 19}, "www.teclandia.example", &Arial16Bold,
     &Silver, true, nullptr},
}};
// clang-format on

inline constexpr std::array<const char*, 8> Form1TabOrder{"Edit1", "Button1", "Edit2", "ComboBox1",
                                                          "Edit3", "Edit4",   "Edit5", "Button2"};

inline constexpr TForm Form1{"Form1", "TECLANDIA", 649, 374, Form1Controls, Form1TabOrder};

// The typing fields, line 1 to 5.
inline constexpr std::array<TForm1Control, 5> Fields{mwEdit1, mwEdit2, mwEdit3, mwEdit4, mwEdit5};
static_assert(RowsMatchIdentifiers(Form1Controls, mwControlCount),
              "Form1Controls and TForm1Control disagree");

// The result row, shown and hidden together.
inline constexpr std::array<const char*, 4> ResultLabels{"Label5", "Label1", "Label8", "Label4"};
static_assert(AllNamed(Form1Controls, Form1TabOrder) && AllNamed(Form1Controls, ResultLabels),
              "a name the main window does not have");

// The selector's opened list shows this many entries at a time, in a frame of this many pixels,
// top and bottom together.
inline constexpr int SelectorVisibleEntries = 8;
inline constexpr int SelectorListFrame = 4;

struct TStatusPanel {
    int Width; // 0: the rest of the bar
    const char* Text;
};

// Panel 0 is a fixed credit; panel 1 takes the lesson hints and feedback messages.
inline constexpr std::array<TStatusPanel, 2> StatusPanels{{{100, "TECLANDIA 1.0"}, {0, ""}}};
inline constexpr int MessagePanel = 1;

// Where the panels lie in the bar, as the system's status bar draws them: this far below the
// bar's top edge and this far apart, with their text this far in from their left edge.
inline constexpr int StatusPanelTop = 2;
inline constexpr int StatusPanelGap = 2;
inline constexpr int StatusPanelIndent = 2;

// ---- The information window -------------------------------------------------------------------

// clang-format off
inline constexpr std::array<TControl, 7> Form2Controls{{
    {iwPanel1, "Panel1", ckPanel, {0, 0, 374, 250}, "", nullptr, nullptr, true, nullptr},
    {iwBitBtn1, "BitBtn1", ckCloseButton, {288, 216, 75, 25}, "&Close", nullptr, nullptr, true,
     nullptr},
    {iwLabel1, "Label1", ckParagraph, {40, 16, 260, 39},
     "Para tornar os exercícios  mais interessante, ao digitar, será emitido um som que imita o "
     "barulho de uma máquina de escrever.",
     nullptr, nullptr, true, nullptr},
    {iwLabel2, "Label2", ckParagraph, {40, 64, 237, 65},
     "No final de cada lição será mostrado o tempo  em minutos, e a quantidade de toques por "
     "segundo. Também será exibida uma mensagem na barra de status e outra via audio. Se você "
     "curte informática e eletrônica, visite minha Página: ",
     nullptr, nullptr, true, nullptr},
    {iwLabel4, "Label4", ckLabel, {72, 192, 171, 13}, "Curitiba, junho de 2003", nullptr, nullptr,
     true, nullptr},
    {iwLabel5, "Label5", ckLabel, {112, 168, 80, 13}, "Equipe TECLANDIA", nullptr, nullptr, true,
     nullptr},
    {iwLabel3, "Label3", ckLabel, {64, 136, 173, 13}, "www.teclandia.example", nullptr, nullptr,
     true, nullptr},
}};
// clang-format on

inline constexpr std::array<const char*, 1> Form2TabOrder{"BitBtn1"};

inline constexpr TForm Form2{"Form2",      "Informações sobre o programa", 374, 250, Form2Controls,
                             Form2TabOrder};
static_assert(RowsMatchIdentifiers(Form2Controls, iwControlCount),
              "Form2Controls and TForm2Control disagree");
static_assert(AllNamed(Form2Controls, Form2TabOrder),
              "a name the information window does not have");

// The design of a control of either window.
constexpr const TControl& ControlOf(TControlId id) {
    return id.Form == 1 ? Form1Controls[id.Row] : Form2Controls[id.Row];
}

// Outer top-left corner at the first showing; later showings keep where the user left it.
inline constexpr int Form2Left = 303;
inline constexpr int Form2Top = 204;

// The close button's picture and the gap between it and the caption. Where the picture is drawn
// (not taken from the system), its cross keeps this margin inside it, with strokes this wide.
inline constexpr int CloseGlyphSize = 18;
inline constexpr int CloseGlyphSpacing = 4;
inline constexpr int CloseGlyphMargin = 4;
inline constexpr int CloseGlyphStroke = 2;

// A drawn button's focus rectangle lies this far inside its edge; pressed, its face (picture and
// caption) moves this far right and down.
inline constexpr int ButtonFocusInset = 4;
inline constexpr int ButtonPressedShift = 1;

// The key of a caption's access key: the letter after its '&' ("&&" is a plain '&'), upper case
// as key codes name letters; 0 for a caption without one.
constexpr char AccessKey(std::string_view caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') {
            continue;
        }
        const char key = caption[i + 1];
        if (key != '&') {
            return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
        }
        ++i;
    }
    return 0;
}

// Alt and this key press the close button; in the information window the key alone does too.
inline constexpr char CloseAccessKey = AccessKey(ControlOf(iwBitBtn1).Text);
static_assert(CloseAccessKey != 0, "the close button's caption names its access key");

} // namespace Design
