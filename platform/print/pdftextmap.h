#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <map>
#include <string>
#include <vector>

class QFont;
class QPaintDevice;

namespace print {

// The text of each glyph a PDF file draws, for the file's text layer. Qt's PDF writer numbers the
// glyphs of each embedded font in the order they are first drawn and maps each number back to the
// first code point of the font's character map that reaches the glyph. Glyphs that only shaping
// reaches (the Latin-script digit forms of the CJK fonts) so get no text at all, and glyphs that
// several code points share get the wrong one (a Kangxi radical for 見, U+301C for U+FF5E, a tab
// for the blank). The map shapes every text as it is drawn, keeps each font's glyphs in the order
// of first use with the characters they stand for, and writes the fonts' maps anew from that.
class PdfTextMap {
public:
    // `text` as drawn on `device` in `font`.
    void add(const QString& text, const QFont& font, const QPaintDevice* device);

    // `pdf` (as Qt's PDF writer wrote it) with the text map of each embedded font written from the
    // glyphs recorded; a glyph not recorded keeps the writer's entry. A file whose structure or
    // fonts do not match the record is returned as it is.
    QByteArray fixToUnicode(const QByteArray& pdf) const;

private:
    struct Face {
        std::string key;
        std::vector<quint32> order;       // glyphs in the order of first use
        std::map<quint32, QString> text;  // what each glyph stands for
    };
    Face& face(const std::string& key);

    std::vector<Face> faces_;
    // The font keys and texts already recorded: a report draws the same few texts (units, column
    // heads, repeated names) thousands of times, and a text recorded once adds nothing the next time.
    QSet<QString> seen_;
};

}  // namespace print
