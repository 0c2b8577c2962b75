/*
 * Turns a plain-text report layout into the binary records of a layout file. Each line is cut into
 * a verb and its keyed values, the main loop reads those values into header fields or object
 * structs, and the encoders of layoutrecords lay them out as bytes. The header is filled across
 * several statements and so is encoded last, yet returned first. Objects share one running z
 * counter and keep the order of their statements, with consecutive print items gathered into
 * shared records. Statement::fail raises the errors that name a line.
 */
#include "layoutfile/layoutdescription.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "layoutfile/layoutrecords.h"

namespace layouteditor {

namespace {

// Pixels at 96 dpi of a length in tenths of a millimetre, as rule borders are stored.
std::int32_t borderPixels(int tenths) {
    // 254 tenths make an inch, thus 96 pixels; 100 tenths give 37.8 and round to 38. lround takes
    // halves away from zero.
    return static_cast<std::int32_t>(std::lround(tenths * 96.0 / 254.0));
}

// One parsed line. The constructor does all the splitting, and the getters convert the stored
// strings on demand, so a malformed number is reported when a statement asks for that key, not
// while the line is split.
class Statement {
public:
    Statement(std::string line, int lineNo) : lineNo_(lineNo) { split(line); }

    const std::string& verb() const { return verb_; }
    const std::string& text() const { return text_; }

    bool has(const std::string& key) const { return values_.contains(key); }
    // Takes the first value of a list and ignores the rest. The fallback applies only when the key
    // is absent: split() stores at least one part per key, so an empty value such as rows= reaches
    // numbers() as an empty string and fails there.
    int number(const std::string& key, int fallback) const {
        const auto list = numbers(key);
        if (list.empty()) {
            return fallback;
        }
        return list.front();
    }
    int number(const std::string& key) const {
        if (!has(key)) {
            fail("missing " + key + "=");
        }
        return number(key, 0);
    }
    std::vector<int> numbers(const std::string& key) const {
        std::vector<int> out;
        const auto it = values_.find(key);
        if (it == values_.end()) {
            return out;
        }
        for (const std::string& part : it->second) {
            int v = 0;
            const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
            // The whole part has to be consumed, so 12mm, an empty part and a value too large for
            // int are all rejected, while -5 passes.
            if (ec != std::errc() || end != part.data() + part.size()) {
                fail("not a number in " + key + "=: " + part);
            }
            out.push_back(v);
        }
        return out;
    }
    std::vector<std::string> strings(const std::string& key) const {
        const auto it = values_.find(key);
        return it == values_.end() ? std::vector<std::string>{} : it->second;
    }
    Box box() const {
        const auto b = numbers("box");
        if (b.size() != 4) {
            fail("box= needs left,top,width,height");
        }
        return {static_cast<std::int16_t>(b[0]), static_cast<std::int16_t>(b[1]),
                static_cast<std::int16_t>(b[2]), static_cast<std::int16_t>(b[3])};
    }
    std::uint8_t alignment() const {
        const auto a = strings("align");
        if (a.empty() || a.front() == "left") {
            return 0;
        }
        if (a.front() == "right") {
            return 1;
        }
        if (a.front() == "center") {
            return 2;
        }
        fail("align= is left, right or center");
    }
    // Being noreturn lets alignment() end in a call to it without returning a value.
    [[noreturn]] void fail(const std::string& what) const {
        throw LayoutDescriptionError("line " + std::to_string(lineNo_) + ": " + what);
    }

private:
    // Splits "verb key=a,b key="x","y" "text"" into the verb, the keyed values and the last text.
    void split(const std::string& line) {
        std::size_t i = 0;
        auto skipBlanks = [&] {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                ++i;
            }
        };
        // Starts on the opening quote and leaves i just past the closing one. There is no escape,
        // so a text cannot contain a double quote; blanks, commas and = inside it are kept.
        auto quoted = [&] {
            std::string out;
            ++i;
            while (i < line.size() && line[i] != '"') {
                out += line[i++];
            }
            if (i >= line.size()) {
                fail("a text without its closing quote");
            }
            ++i;
            return out;
        };
        auto word = [&] {
            std::string out;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '=' && line[i] != ',') {
                out += line[i++];
            }
            return out;
        };
        skipBlanks();
        verb_ = word();
        while (true) {
            skipBlanks();
            if (i >= line.size()) {
                break;
            }
            if (line[i] == '"') {
                text_ = quoted();
                continue;
            }
            const std::string key = word();
            // The = must touch its key: with "kind =1" the word ends at the blank and the
            // statement is rejected.
            if (i >= line.size() || line[i] != '=') {
                fail("expected key=value at " + key);
            }
            ++i;
            std::vector<std::string> parts;
            // For box=0,5,80,10 the first round reads 0 without skipping anything, and each later
            // round first steps over the comma it stopped at. Running the body at least once gives
            // every key one part or more.
            do {
                if (!parts.empty() || (i < line.size() && line[i] == ',')) {
                    ++i;
                }
                parts.push_back(i < line.size() && line[i] == '"' ? quoted() : word());
            } while (i < line.size() && line[i] == ',');
            // A repeated key replaces the earlier values.
            values_[key] = parts;
        }
    }

    int lineNo_;
    std::string verb_;
    std::string text_;
    std::map<std::string, std::vector<std::string>> values_;
};

struct Font {
    std::string name;
    std::int32_t size = 10;
    std::uint8_t style = 0;
};

// Without font= the defaults stand: no name, size 10, style 0. Size and style are optional parts
// after the name, so font="name",12 leaves the style at 0.
Font fontOf(const Statement& s) {
    const auto f = s.strings("font");
    Font font;
    if (f.empty()) {
        return font;
    }
    font.name = f[0];
    if (f.size() > 1) {
        font.size = std::stoi(f[1]);
    }
    if (f.size() > 2) {
        font.style = static_cast<std::uint8_t>(std::stoi(f[2]));
    }
    return font;
}

std::uint8_t bandOf(const Statement& s) {
    const int band = s.number("band");
    if (band < 1 || band > 4) {
        s.fail("band= is 1 to 4");
    }
    return static_cast<std::uint8_t>(band);
}

std::uint8_t designOf(const Statement& s) {
    const int design = s.number("design");
    if (design < 1 || design > 2) {
        s.fail("design= is 1 or 2");
    }
    return static_cast<std::uint8_t>(design);
}

// Gives the encoder a zeroed buffer of full record size to fill in place. The view points into r,
// so the encoder must not keep it beyond the call.
std::string record(auto encode) {
    std::string r(kFullRecordSize, '\0');
    encode(RecordOut(r.data(), r.size()));
    return r;
}

}  // namespace

std::vector<std::string> LayoutRecordsFromDescription(const std::string& description) {
    PageHeader header;
    bool haveHeader = false;
    std::vector<std::string> objects;
    std::vector<PrintItem> items;
    std::int32_t z = 0;
    // Writes the waiting print items as one record and empties the list. It runs before any other
    // kind of object is added, so records keep the order of the statements; with no items waiting
    // it does nothing, and no empty record arises.
    auto flushItems = [&] {
        if (!items.empty()) {
            objects.push_back(record([&](RecordOut r) { encodePrintItems(items, r); }));
            items.clear();
        }
    };

    std::istringstream in(description);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto hash = line.find('#');
        // A # starts a comment only if no quote stands before it, so one inside a quoted text
        // survives. With no quote at all find() returns npos, which is greater than any position,
        // and the line is cut.
        if (hash != std::string::npos && line.find('"') > hash) {
            line.resize(hash);
        }
        const Statement s(line, lineNo);
        if (s.verb().empty()) {
            continue;
        }
        if (s.verb() == "layout") {
            haveHeader = true;
            header.version = 500;
            header.reportKind = static_cast<char>('0' + s.number("kind"));
            header.paper = static_cast<std::int16_t>(s.number("paper"));
            const auto m = s.numbers("margins");
            if (m.size() != 4) {
                s.fail("margins= needs left,top,right,bottom");
            }
            header.leftMargin = static_cast<std::int16_t>(m[0]);
            header.topMargin = static_cast<std::int16_t>(m[1]);
            header.rightMargin = static_cast<std::int16_t>(m[2]);
            header.bottomMargin = static_cast<std::int16_t>(m[3]);
            header.printStartPage = static_cast<std::int16_t>(s.number("start", 1));
            header.firstPageNumber = static_cast<std::int16_t>(s.number("first", 1));
            header.pageNumberStyle = static_cast<std::int16_t>(s.number("style", 0));
            const auto o = s.numbers("options");
            // Surplus values are dropped, and slots not given keep the header's defaults.
            for (std::size_t k = 0; k < o.size() && k < header.options.size(); ++k) {
                header.options[k] = static_cast<std::uint8_t>(o[k]);
            }
            const auto t = s.strings("texts");
            for (std::size_t k = 0; k < t.size() && k < header.headerTexts.size(); ++k) {
                header.headerTexts[k] = t[k];
            }
            header.titleMode = static_cast<char>('0' + s.number("title-mode", 2));
            const auto title = s.strings("title");
            header.titleText = title.empty() ? std::string() : title.front();
            header.lastPageTotalOnly = static_cast<std::uint8_t>(s.number("last-only", 0));
            header.dateSeparator = '/';
        } else if (s.verb() == "design") {
            const int n = s.number("n");
            if (n < 1 || n > 2) {
                s.fail("n= is 1 or 2");
            }
            const auto d = static_cast<std::size_t>(n - 1);
            header.headerHeight[d] = static_cast<std::int16_t>(s.number("header", 0));
            header.titleHeight[d] = static_cast<std::int16_t>(s.number("title", 0));
            header.detailHeight[d] = static_cast<std::int16_t>(s.number("detail", 0));
            header.footerHeight[d] = static_cast<std::int16_t>(s.number("footer", 0));
            header.rowsPerPage[d] = static_cast<std::int16_t>(s.number("rows", 0));
            // One flag serves both designs, so a title height in either one sets it.
            if (header.titleHeight[d] != 0) {
                header.titleBandUsed = 1;
            }
            if (n == 2 && s.number("own", 0) != 0) {
                header.design2HasObjects = {1, 1, 1, 1};
            }
        } else if (s.verb() == "text") {
            flushItems();
            FreeText t;
            t.band = bandOf(s);
            t.layout = designOf(s);
            t.box = s.box();
            t.text = s.text();
            t.alignment = s.alignment();
            const Font f = fontOf(s);
            t.fontName = f.name;
            t.fontSize = f.size;
            t.fontStyle = f.style;
            // The first object gets 1, and later ones higher numbers whatever their type.
            t.z = ++z;
            objects.push_back(record([&](RecordOut r) { encodeFreeText(t, r); }));
        } else if (s.verb() == "item") {
            PrintItem p;
            p.band = bandOf(s);
            p.layout = designOf(s);
            p.box = s.box();
            p.item = static_cast<std::int16_t>(s.number("item"));
            p.alignment = s.alignment();
            const Font f = fontOf(s);
            p.fontName = f.name;
            p.fontSize = f.size;
            p.fontStyle = f.style;
            p.z = ++z;
            p.yen = static_cast<std::uint8_t>(s.number("yen", 0));
            p.thousands = static_cast<std::uint8_t>(s.number("comma", 0));
            p.wrap = static_cast<std::uint8_t>(s.number("wrap", 0));
            items.push_back(p);
            // encodePrintItems throws on more items than a record has slots, so a full list is
            // written at once.
            if (items.size() == kPrintItemSlots) {
                flushItems();
            }
        } else if (s.verb() == "rules") {
            flushItems();
            RuleGrid g;
            g.band = bandOf(s);
            g.layout = designOf(s);
            g.box = s.box();
            g.brushStyle = 1;  // clear
            const auto pen = static_cast<std::uint8_t>(s.number("pen", 1));
            for (Pen& p : g.pens) {
                p.width = pen;
            }
            const auto columns = s.numbers("columns");
            // The encoder caps the borders of a grid at this number, so a longer list has to be
            // refused here. The 19 in the message must follow the constant.
            if (columns.size() > kMaxGridBorders) {
                s.fail("at most 19 columns=");
            }
            // Inner borders are one fewer than columns, and the encoder derives the border count
            // from colCount. columns=100,250 gives 3 columns with borders at 38 and 94 pixels.
            g.colCount = static_cast<std::uint8_t>(columns.size() + 1);
            g.rowCount = static_cast<std::uint8_t>(s.number("rows", 1));
            for (const int c : columns) {
                g.borders.push_back(borderPixels(c));
            }
            g.z = ++z;
            const std::vector<RuleGrid> one{g};
            objects.push_back(record([&](RecordOut r) { encodeRuleGrids(one, r); }));
        } else {
            s.fail("unknown statement " + s.verb());
        }
    }
    flushItems();
    if (!haveHeader) {
        throw LayoutDescriptionError("no layout statement");
    }
    std::vector<std::string> records;
    // Encoded only now because design statements may stand anywhere, even before layout, and still
    // change the header.
    records.push_back(record([&](RecordOut r) { encodePageHeader(header, r); }));
    records.insert(records.end(), objects.begin(), objects.end());
    return records;
}

}  // namespace layouteditor
