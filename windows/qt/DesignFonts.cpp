#include "DesignFonts.h"

#include <QFontInfo>
#include <QStringList>

void InstallFontSubstitutes() {
    // fontconfig already maps Arial to its metric twin, Liberation Sans; the old bitmap face
    // gets the same clean sans instead of whatever the system would pick.
    static const bool installed = [] {
        QFont::insertSubstitutions(QString::fromLatin1(Design::WindowFace),
                                   {QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
        QFont::insertSubstitutions(
            QString::fromLatin1(Design::ArialFace),
            {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)installed;
}

QFont DesignFont(const Design::TFont& design) {
    InstallFontSubstitutes();
    const char* face = design.Face;
    QFont font{QString::fromLatin1(face)};
    font.setPixelSize(design.PixelHeight);
    font.setBold(design.Bold);
    font.setStyleHint(QFont::SansSerif);
    // The window face's stand-in runs a little wider than the old face; at 97 % the information
    // window's paragraphs wrap into their designed 3 and 5 lines again. Every font states its
    // spacing, so that no control inherits the narrowing from its window.
    const bool standIn = qstrcmp(face, Design::WindowFace) == 0 &&
                         QFontInfo(font).family() != QLatin1String(Design::WindowFace);
    font.setLetterSpacing(QFont::PercentageSpacing, standIn ? 97 : 100);
    return font;
}

QFont WindowFont() {
    return DesignFont(Design::WindowFont);
}

QColor DesignColour(const Design::TRgb& colour) {
    return {colour.Red, colour.Green, colour.Blue};
}
