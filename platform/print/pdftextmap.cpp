/*
 * Rebuilds the glyph-to-text maps of a finished PDF from the texts that were drawn into it. add()
 * shapes each new text as the painter does and records, per face, the glyphs in order of first use
 * and the characters they stand for. fixToUnicode() later locates the file's objects through the
 * cross-reference table, pairs its composite fonts with the recorded faces by position, and writes
 * the file again with new maps and corrected offsets. The pairing depends on add() being called in
 * drawing order. When a structural check fails, the input comes back unchanged.
 */
#include "platform/print/pdftextmap.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <utility>

namespace print {
namespace {

// Size is not part of the key, so one face drawn at several sizes shares a single glyph record,
// while bold and regular styles get their own.
std::string faceKey(const QRawFont& font) {
    return (font.familyName() + QLatin1Char('|') + font.styleName()).toStdString();
}

// One object of the file: its number and the byte span it takes.
struct PdfObject {
    int number = 0;
    // Only the start is stored; the end is the next object's offset, or the table's for the last
    // object.
    qsizetype offset = 0;
};

struct XrefTable {
    qsizetype at = 0;  // offset of "xref"
    std::vector<PdfObject> objects;
};

// Accepts a single classic table that starts at object 0, and returns the objects in use sorted by
// file position. Anything else gives nullopt, which makes fixToUnicode() leave the file alone.
std::optional<XrefTable> readXref(const QByteArray& pdf) {
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0) {
        return std::nullopt;
    }
    bool ok = false;
    // Skips the nine letters of "startxref" and takes the first line after it: "\n51234\n%%EOF"
    // yields 51234.
    const qsizetype at = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || at <= 0 || at >= start || !pdf.mid(at).startsWith("xref")) {
        return std::nullopt;
    }
    // "xref\n0 N\n" and N entries of 20 bytes.
    const qsizetype line = pdf.indexOf('\n', at);
    const qsizetype head = line < 0 ? -1 : pdf.indexOf('\n', line + 1);
    if (head < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> range = pdf.mid(line + 1, head - line - 1).trimmed().split(' ');
    // When the header does not fit, ok is still true from the offset read above, so it is the zero
    // count that rejects the table.
    const int count = range.size() == 2 && range[0] == "0" ? range[1].toInt(&ok) : 0;
    if (!ok || count <= 0 || head + 1 + qsizetype{20} * count > start) {
        return std::nullopt;
    }
    XrefTable xref;
    xref.at = at;
    for (int n = 0; n < count; ++n) {
        const QByteArray entry = pdf.mid(head + 1 + qsizetype{20} * n, 20);
        // An entry is ten digits of offset, a space, five digits of generation and a space, which
        // puts the type letter at index 17. Free entries, marked f, are skipped.
        if (entry.size() != 20 || entry[17] != 'n') {
            continue;
        }
        const qsizetype offset = entry.left(10).toLongLong(&ok);
        if (!ok || offset <= 0 || offset >= at) {
            return std::nullopt;
        }
        xref.objects.push_back({n, offset});
    }
    // File order is needed because an object's end is found from its neighbour, and table order
    // need not match it.
    std::sort(xref.objects.begin(), xref.objects.end(),
              [](const PdfObject& a, const PdfObject& b) { return a.offset < b.offset; });
    return xref;
}

// Pads to at least four digits and never cuts: 0x41 gives 0041, while a surrogate pair held in one
// value, such as 0xD842DFB7, keeps all eight.
QByteArray hex4(uint value) {
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// Characters beyond the basic plane come out as their two surrogates, as a text map expects:
// U+20BB7 becomes D842DFB7.
QByteArray utf16Hex(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        out += hex4(c.unicode());
    }
    return out;
}

// The entries of a text map as Qt writes it: ranges with arrays or a start value, and single codes.
std::map<uint, QByteArray> readCMap(const QByteArray& body) {
    std::map<uint, QByteArray> out;
    static const QRegularExpression array(
        QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*\[([^\]]*)\])"));
    static const QRegularExpression range(
        QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)"));
    static const QRegularExpression single(QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)"));
    static const QRegularExpression item(QStringLiteral(R"(<([0-9A-Fa-f]+)>)"));
    const QString text = QString::fromLatin1(body);
    // Collects the text between each pair of markers; a block without its end marker is dropped.
    const auto blocks = [&text](const QString& begin, const QString& end) {
        QStringList found;
        for (qsizetype from = 0;;) {
            const qsizetype b = text.indexOf(begin, from);
            const qsizetype e = b < 0 ? -1 : text.indexOf(end, b);
            if (e < 0) {
                return found;
            }
            found << text.mid(b + begin.size(), e - b - begin.size());
            from = e + end.size();
        }
    };
    for (const QString& block : blocks(QStringLiteral("beginbfrange"), QStringLiteral("endbfrange"))) {
        QString rest = block;
        for (auto it = array.globalMatch(block); it.hasNext();) {
            const auto m = it.next();
            uint code = m.captured(1).toUInt(nullptr, 16);
            for (auto values = item.globalMatch(m.captured(3)); values.hasNext();) {
                out[code++] = values.next().captured(1).toLatin1();
            }
            // Arrays are removed before plain ranges are sought. Otherwise the values inside
            // "<0001> <0003> [<0041> <0042> <0043>]" would themselves match as a range from 0x41
            // to 0x42.
            rest.replace(m.captured(0), QString());
        }
        for (auto it = range.globalMatch(rest); it.hasNext();) {
            const auto m = it.next();
            const uint first = m.captured(1).toUInt(nullptr, 16);
            const uint last = m.captured(2).toUInt(nullptr, 16);
            const uint value = m.captured(3).toUInt(nullptr, 16);
            // For <0005> <0007> <0061> this stores 5 as 0061, 6 as 0062 and 7 as 0063. The cap on
            // the distance also ends the loop when last is the largest uint, where code <= last
            // would always hold.
            for (uint code = first; code <= last && code - first < 0x10000; ++code) {
                out[code] = hex4(value + (code - first));
            }
        }
    }
    for (const QString& block : blocks(QStringLiteral("beginbfchar"), QStringLiteral("endbfchar"))) {
        for (auto it = single.globalMatch(block); it.hasNext();) {
            const auto m = it.next();
            out[m.captured(1).toUInt(nullptr, 16)] = m.captured(2).toLatin1();
        }
    }
    return out;
}

QByteArray writeCMap(const std::map<uint, QByteArray>& entries) {
    QByteArray out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 entries to a block.
    auto it = entries.begin();
    while (it != entries.end()) {
        QByteArray block;
        int n = 0;
        // The block is gathered first because its count has to stand before it; 250 entries give
        // blocks of 100, 100 and 50.
        for (; it != entries.end() && n < 100; ++it, ++n) {
            block += '<' + hex4(it->first) + "> <" + it->second + ">\n";
        }
        out += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

}  // namespace

// A face's position in faces_ is what fixToUnicode() pairs with a font, so new ones go at the end
// and none may be reordered. Adding one can move the others, so a returned reference holds only
// until the next call.
PdfTextMap::Face& PdfTextMap::face(const std::string& key) {
    for (Face& f : faces_) {
        if (f.key == key) {
            return f;
        }
    }
    faces_.push_back(Face{key, {}, {}});
    return faces_.back();
}

void PdfTextMap::add(const QString& text, const QFont& font, const QPaintDevice* device) {
    if (text.isEmpty()) {
        return;
    }
    // A text already shaped in the same font would bring no new glyph, so font key and text
    // together identify the work done. The separator keeps the two parts apart.
    QString seenKey = font.key();
    seenKey += QChar(0x1F);
    seenKey += text;
    if (seen_.contains(seenKey)) {
        return;
    }
    seen_.insert(std::move(seenKey));
    // As the painter lays a text out: line breaks end lines, nothing else does.
    QString shaped = text;
    // One character replaces one character, so positions in shaped are also valid in text, which
    // the loop below relies on.
    shaped.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shaped, font, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();

    for (const QGlyphRun& run : layout.glyphRuns()) {
        Face& f = face(faceKey(run.rawFont()));
        for (const quint32 glyph : run.glyphIndexes()) {
            // A glyph keeps the place of its first use, since place n becomes code n + 1 in the
            // file's map.
            if (std::find(f.order.begin(), f.order.end(), glyph) == f.order.end()) {
                f.order.push_back(glyph);
            }
        }
    }
    // Each character (or the smallest run of them that has glyphs of its own: a ligature, a base
    // with its marks) gives its text to its first glyph.
    for (qsizetype at = 0; at < shaped.size();) {
        qsizetype length = shaped.at(at).isHighSurrogate() ? 2 : 1;
        QList<QGlyphRun> runs;
        // Widens the span until it yields a glyph. If the text ends first, nothing is recorded for
        // it and the step below moves past the end.
        while (at + length <= shaped.size()) {
            runs = layout.glyphRuns(static_cast<int>(at), static_cast<int>(length));
            if (!runs.isEmpty() && !runs.front().glyphIndexes().isEmpty()) {
                break;
            }
            ++length;
        }
        if (!runs.isEmpty() && !runs.front().glyphIndexes().isEmpty()) {
            Face& f = face(faceKey(runs.front().rawFont()));
            const QString chars = text.mid(at, length);
            // emplace keeps the first text recorded for a glyph, so later characters sharing the
            // glyph do not change it. An empty text is passed over in fixToUnicode().
            f.text.emplace(runs.front().glyphIndexes().front(),
                           chars == QString(QChar::LineSeparator) ? QString() : chars);
        }
        at += length;
    }
}

// All new maps are prepared before any output is assembled, so a mismatch found on the way can
// still return the original bytes.
QByteArray PdfTextMap::fixToUnicode(const QByteArray& pdf) const {
    const std::optional<XrefTable> xref = readXref(pdf);
    if (!xref || faces_.empty()) {
        return pdf;
    }
    const auto spanEnd = [&](std::size_t i) {
        return i + 1 < xref->objects.size() ? xref->objects[i + 1].offset : xref->at;
    };
    // The composite fonts in the order the writer made them, with their text maps.
    static const QRegularExpression toUnicode(QStringLiteral(R"(/ToUnicode\s+(\d+)\s+0\s+R)"));
    // Iterates by ascending object number, so the lowest-numbered font is paired with the first
    // recorded face, the next with the second, and so on.
    std::map<int, int> mapOfFont;  // font object -> its text-map object
    std::map<int, std::size_t> indexOf;
    for (std::size_t i = 0; i < xref->objects.size(); ++i) {
        indexOf[xref->objects[i].number] = i;
        const QByteArray body = pdf.mid(xref->objects[i].offset, spanEnd(i) - xref->objects[i].offset);
        if (body.contains("/Subtype /Type0")) {
            const auto m = toUnicode.match(QString::fromLatin1(body.left(4096)));
            if (m.hasMatch()) {
                mapOfFont[xref->objects[i].number] = m.captured(1).toInt();
            }
        }
    }
    // With unequal counts the pairing by position would give fonts each other's texts.
    if (mapOfFont.size() != faces_.size()) {
        return pdf;
    }
    std::map<int, QByteArray> replaced;  // text-map object -> its new object text
    std::size_t faceIndex = 0;
    for (const auto& [font, map] : mapOfFont) {
        const Face& f = faces_[faceIndex++];
        const auto found = indexOf.find(map);
        if (found == indexOf.end()) {
            return pdf;
        }
        const std::size_t i = found->second;
        const QByteArray body = pdf.mid(xref->objects[i].offset, spanEnd(i) - xref->objects[i].offset);
        std::map<uint, QByteArray> entries = readCMap(body);
        // The writer's glyph numbers are 1, 2, ... in the order of first use (0 the missing glyph):
        // a map naming more glyphs than were recorded belongs to another record.
        if (!entries.empty() && entries.rbegin()->first > f.order.size()) {
            return pdf;
        }
        // Recorded text overrides the writer's entry. With glyphs 57 and 12 in order and 12
        // standing for 見, entry 2 becomes 898B.
        for (std::size_t n = 0; n < f.order.size(); ++n) {
            const auto text = f.text.find(f.order[n]);
            if (text != f.text.end() && !text->second.isEmpty()) {
                entries[static_cast<uint>(n + 1)] = utf16Hex(text->second);
            }
        }
        const QByteArray cmap = writeCMap(entries);
        // The object keeps its number, so the font's reference to it stays valid. The stream is
        // stored plain, and its length is that of the map alone.
        replaced[map] = QByteArray::number(map) + " 0 obj\n<< /Length " + QByteArray::number(cmap.size()) +
                        " >>\nstream\n" + cmap + "endstream\nendobj\n";
    }

    // The list cannot be empty here: at least one face was recorded and as many fonts were found
    // among the objects. The bytes before the first object are the file's header.
    QByteArray out = pdf.left(xref->objects.front().offset);
    std::map<int, qsizetype> offsets;
    for (std::size_t i = 0; i < xref->objects.size(); ++i) {
        // The offset is noted before the object is appended. A map that grows by 60 bytes moves
        // each object after it by 60.
        offsets[xref->objects[i].number] = out.size();
        const auto r = replaced.find(xref->objects[i].number);
        out += r != replaced.end() ? r->second
                                   : pdf.mid(xref->objects[i].offset, spanEnd(i) - xref->objects[i].offset);
    }
    const qsizetype newXref = out.size();
    // The table keeps its entries; only the offsets of objects in use change.
    const qsizetype line = pdf.indexOf('\n', xref->at);
    const qsizetype head = pdf.indexOf('\n', line + 1);
    QByteArray table = pdf.mid(xref->at, head + 1 - xref->at);
    const qsizetype trailer = pdf.indexOf("trailer", head);
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (trailer < 0 || trailer > startxref) {
        return pdf;
    }
    for (qsizetype at = head + 1; at + 20 <= trailer; at += 20) {
        QByteArray entry = pdf.mid(at, 20);
        // Entries carry no number of their own; it follows from their position, so the one 60
        // bytes after the first belongs to object 3.
        const int number = static_cast<int>((at - head - 1) / 20);
        const auto o = offsets.find(number);
        if (entry[17] == 'n' && o != offsets.end()) {
            // Exactly ten digits are replaced, 1234 becoming 0000001234, so the entry stays 20
            // bytes long.
            entry.replace(0, 10, QByteArray::number(o->second).rightJustified(10, '0'));
        }
        table += entry;
    }
    // The trailer is copied as it is because object numbers and their count have not changed; only
    // the table's own position is new.
    out += table + pdf.mid(trailer, startxref - trailer) + "startxref\n" + QByteArray::number(newXref) +
           "\n%%EOF\n";
    return out;
}

}  // namespace print
