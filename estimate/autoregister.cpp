/*
 * Carries the values of one estimate line over to the item master. AutoRegisterItem first rules
 * lines out by code and location, then finds or appends the item and has ItemWriter copy it field
 * by field, writing only what differs. The writer's changed flag decides at the end between
 * posting and cancelling. The item table comes back with another current record and without its
 * former index and range, and the line must be open for editing because a labour factor can be
 * written back to it.
 */
#include "estimate/autoregister.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/linecode.h"
#include "estimate/rowdefaults.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {

namespace {

// Both limits belong to the range: 1000 and 89999 are registered, 999 and 90000 are not.
constexpr int kFirstRegisteredCode = 1000;
constexpr int kLastRegisteredCode = 89999;

// A number kept as text on the line (quantities, prices); blank or no number reads 0.
double numberText(const db::Field& f) {
    return text::parseFloat(f.asString()).value_or(0.0);
}

// Compares and copies one field at a time; remembers whether anything was written.
class ItemWriter {
public:
    // `changed` starts as true for an appended item, so that it is posted even if no field differs
    // from the blank record.
    ItemWriter(db::Table& line, db::Table& item, bool changed)
        : line_(line), item_(item), changed_(changed) {}

    void text(const char* itemField, const char* lineField) {
        const std::string value = line_.field(lineField).asString();
        if (item_.field(itemField).asString() != value) {
            item_.field(itemField).setString(value);
            changed_ = true;
        }
    }
    void number(const char* itemField, double value) {
        if (item_.field(itemField).asFloat() != value) {
            item_.field(itemField).setFloat(value);
            changed_ = true;
        }
    }
    void number(const char* itemField, const char* lineField) {
        number(itemField, line_.field(lineField).asFloat());
    }
    void integer(const char* itemField, const char* lineField) {
        const auto value = line_.field(lineField).asInteger();
        if (item_.field(itemField).asInteger() != value) {
            item_.field(itemField).setInteger(value);
            changed_ = true;
        }
    }
    void picture() {
        const std::string bytes = line_.field("fImage").asBlob();
        if (item_.field("fImage").asBlob().size() != bytes.size()) {
            // A line without a picture also removes the one the item has.
            if (bytes.empty()) {
                item_.field("fImage").clear();
            } else {
                item_.field("fImage").setBlob(bytes);
            }
            changed_ = true;
        }
    }
    bool changed() const { return changed_; }

private:
    db::Table& line_;
    db::Table& item_;
    bool changed_;
};

}  // namespace

bool PriceProtected(db::Table& line) {
    if (line.field("fGyoKu").asInteger() == core::linekind::kPriceWord) {
        return true;
    }
    // The quantity is compared as a number, so "1" and "1.0" both count; a blank quantity reads 0
    // and does not protect the line.
    return numberText(line.field("fMSu")) == 1.0 &&
           text::trimControls(line.field("fTani").asString()) == "式";
}

bool AutoRegisterItem(db::Table& line, db::Table& items, const AutoRegisterSettings& settings) {
    const std::optional<int> code = core::ReadCode(line.field("fHinCD"));
    if (!code || *code < kFirstRegisteredCode || *code > kLastRegisteredCode) {
        return false;
    }
    if (line.field("fHikCD").asInteger() != settings.fHikCD) {
        return false;
    }
    // At a rate of 90, for example, the name, unit and factor are still registered, but fTanka and
    // fGenka keep what the item has, or 0 on a new item.
    const bool prices = settings.fTRitsu == 100 && !PriceProtected(line);

    items.open();
    // findKey below looks the code up in the current index, so it has to be the primary one; a
    // range left over from earlier use could hide an existing item, which would then be appended a
    // second time.
    if (!items.indexName().empty()) {
        items.setIndexName({});
    }
    items.cancelRange();
    bool isNew = false;
    if (items.findKey({db::Value(*code)})) {
        items.edit();
    } else {
        items.append();
        items.field("fCD").setInteger(*code);
        for (const char* name : {"fTanka", "fGenka", "fKake1", "fKake2", "fKake3", "fKake4", "fKake5"}) {
            items.field(name).setFloat(0);
        }
        items.field("fHinsyu").setInteger(0);
        isNew = true;
    }

    try {
        ItemWriter w(line, items, isNew);
        w.text("fMei", "fMei");
        w.text("fHinban", "fHinban");
        // "〃" only repeats the unit of the line above and means nothing in the master, so the item
        // keeps its own unit.
        if (text::trimControls(line.field("fTani").asString()) != "〃") {
            w.text("fTani", "fTani");
        }
        // fKake1 of the line holds the number of its labour kind, not a factor. Kind 3 with fKake
        // 0.25 writes 0.25 to fKake3 of the item and fMKake3 of the line; a kind outside 1 to 5
        // writes neither.
        const int kind = line.field("fKake1").asInteger();
        if (kind >= 1 && kind <= 5) {
            const std::string n = std::to_string(kind);
            const double factor = line.field("fKake").asFloat();
            if (items.field("fKake" + n).asFloat() != factor) {
                w.number(("fKake" + n).c_str(), factor);
                line.field("fMKake" + n).setFloat(factor);
            }
        }
        if (prices) {
            w.number("fTanka", numberText(line.field("fMTan")));
            w.number("fGenka", numberText(line.field("fMGen")));
        }
        w.text("fURL", "fURL");
        w.text("fTiiki", "fTiiki");
        w.text("fExpCD1", "fExpCD1");
        w.text("fExpCD2", "fExpCD2");
        w.picture();
        w.number("fHokyu", "fHokyu");
        w.integer("fRi1", "fRitsu1");
        w.integer("fRi2", "fRitsu2");
        w.number("fTeika", "fTeiTan");

        // Tested before the colour and the zeros are set, so that those two alone never cause a
        // write or mark an untouched item as automatically registered.
        if (!w.changed()) {
            items.cancel();
            return false;
        }
        items.field("fColor").setInteger(settings.fAColor);
        ZeroNullNumbers(items);
        items.post();
    } catch (...) {
        // Takes the item table out of its edit or insert state before the exception goes on, so
        // that the half-filled record cannot be posted later.
        items.cancel();
        throw;
    }
    return true;
}

}  // namespace estimate
