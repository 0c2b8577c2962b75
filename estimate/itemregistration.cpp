/*
 * Checks a request to store one estimate line in the item master, then copies the line's fields
 * over and posts them. CheckItemRegistration leaves the line table on the requested line, and
 * CopyLineToItem and RegisterLineAsItem read whatever record that table is on, so the check has to
 * come first and the table must not move in between. Mistakes in the input come back as refusals
 * that name a box, whereas a price that is no number is thrown as an exception.
 */
#include "estimate/itemregistration.h"

#include "core/linecode.h"
#include "estimate/rowdefaults.h"
#include "platform/db/table.h"
#include "platform/text/format.h"

namespace estimate {
namespace {

// A whole number as the dialog reads its boxes: an empty or malformed text is a conversion error
// that names the text.
std::optional<int> registrationWhole(std::string_view text, std::optional<RegistrationRefusal>& error,
                                     RegistrationBox box) {
    const std::optional<int> value = text::parseInt(text);
    if (!value) {
        error = RegistrationRefusal{"\r\n'" + std::string(text) + "' は整数ではありません", box, true};
    }
    return value;
}

double registrationNumber(const db::Field& field) {
    const std::string text(text::trimBlanks(field.asString()));
    const std::optional<double> value = text::parseFloat(text);
    if (!value) {
        throw std::runtime_error("'" + text + "' は数値ではありません");
    }
    return *value;
}

}  // namespace

std::string LineNumberRange(int lineCount) {
    return "\r\n行番号は 1 から " + std::to_string(lineCount) + " までの値が許されます";
}

// The lower end is one below that of the target code: a line with code 1000 may be copied, but the
// new item's code starts at 1001. A missing code gives false.
bool RegistrableLineCode(std::optional<int> code) {
    return code && *code >= core::code::kClassSize && *code <= core::code::kLastItem;
}

std::optional<RegistrationRefusal> CheckItemRegistration(std::string_view lineText, std::string_view codeText,
                                                         db::Table& lines, db::Table& classes) {
    std::optional<RegistrationRefusal> error;
    const std::optional<int> n = registrationWhole(lineText, error, RegistrationBox::Line);
    if (!n) {
        return error;
    }
    const std::optional<int> c = registrationWhole(codeText, error, RegistrationBox::Code);
    if (!c) {
        return error;
    }
    // The table is ranged to one item, so its record count doubles as the highest line number.
    const int count = lines.recordCount();
    if (*n < 1 || *n > count) {
        return RegistrationRefusal{LineNumberRange(count), RegistrationBox::Line};
    }
    if (!core::IsItemCode(*c)) {
        return RegistrationRefusal{"\r\n品ｺｰﾄﾞは 1001 から 90999 までの値が許されます",
                                   RegistrationBox::Code};
    }
    // The class is the code without its last three digits: 12345 / 1000 gives class 12.
    const std::string cls = std::to_string(*c / core::code::kClassSize);
    // A table the caller already had open stays open; one opened here is closed again before the
    // result is judged.
    const bool wasOpen = classes.active();
    if (!wasOpen) {
        classes.open();
    }
    const bool found = classes.findKey({db::Value(*c / core::code::kClassSize)});
    if (!wasOpen) {
        classes.close();
    }
    if (!found) {
        return RegistrationRefusal{
            "このコードが属する分類 '" + cls + "' がありません。分類 '" + cls + "' を先に登録してください",
            RegistrationBox::Code};
    }
    if (!lines.locate("fGyoNo", db::Value(*n))) {
        return RegistrationRefusal{LineNumberRange(count), RegistrationBox::Line};
    }
    const db::Field code = lines.field("fHinCD");
    if (!core::ReadCode(code)) {
        return RegistrationRefusal{"\r\n'" + code.asString() + "' は整数ではありません",
                                   RegistrationBox::Line, true};
    }
    if (!RegistrableLineCode(core::ReadCode(code))) {
        return RegistrationRefusal{std::string(kNotAnItemLine), RegistrationBox::Line};
    }
    return std::nullopt;
}

void CopyLineToItem(db::Table& line, db::Table& item, int code) {
    const auto copy = [&](const char* to, const char* from) {
        item.field(to).setValue(line.field(from).value());
    };
    item.field("fCD").setInteger(code);
    copy("fMei", "fMei");
    copy("fTani", "fTani");
    item.field("fTanka").setFloat(registrationNumber(line.field("fMTan")));
    item.field("fGenka").setFloat(registrationNumber(line.field("fMGen")));
    copy("fTeika", "fTeiTan");
    for (int k = 1; k <= 5; ++k) {
        copy(("fKake" + std::to_string(k)).c_str(), ("fMKake" + std::to_string(k)).c_str());
    }
    // The line's own factor replaces the master factor of its kind, so this must follow the loop:
    // with fKake1 = 2, fKake2 first gets fMKake2 and then fKake. A kind outside 1..5 leaves the
    // five factors as copied.
    const int kind = line.field("fKake1").asInteger();
    if (kind >= 1 && kind <= 5) {
        copy(("fKake" + std::to_string(kind)).c_str(), "fKake");
    }
    copy("fHinsyu", "fHinsyu");
    copy("fHinban", "fHinban");
    copy("fURL", "fURL");
    if (line.field("fImage").isNull()) {
        item.field("fImage").clear();
    } else {
        item.field("fImage").setBlob(line.field("fImage").asBlob());
    }
    copy("fHokyu", "fHokyu");
    copy("fRi1", "fRitsu1");
    copy("fRi2", "fRitsu2");
    copy("fExpCD1", "fExpCD1");
    copy("fExpCD2", "fExpCD2");
    copy("fTiiki", "fTiiki");
    ZeroNullNumbers(item);
    // Cleared after the zero fill, which could otherwise turn an empty colour into 0.
    item.field("fColor").clear();
}

bool RegisterLineAsItem(db::Table& line, const core::ItemMasterTables& items, int code,
                        const std::function<bool()>& overwrite) {
    db::Table item(items.session, items.database, "M8HINMEI.DB");
    item.open();
    if (item.findKey({db::Value(code)})) {
        // Asked before edit, so a refusal leaves the existing item untouched.
        if (!overwrite()) {
            return false;
        }
        item.edit();
    } else {
        item.append();
    }
    CopyLineToItem(line, item, code);
    item.post();
    return true;
}

}  // namespace estimate
