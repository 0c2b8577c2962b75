#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/messagebox.h"

namespace db {
class Field;
class Session;
class Table;
}  // namespace db

// The rules of the cover sheet: the set-text, get-text and validate events of the header's fields,
// the header's before-post and after-post, and the look-ups of codes in the masters. They are
// attached to the window's header table object, so every way a value reaches a field (an edit, the
// code guide, a test) goes through them. A refusal shows its message through the host and throws
// ui::Abort, so the field keeps its previous value.
namespace estimate {

// The master tables the cover looks codes up in (the data module's table objects). A table that is
// closed is opened for a look-up and closed again; one that is open (the code guide shows it)
// stays open.
struct CoverMasters {
    db::Table& TblTis;  // "M8TIS.DB" customers
    db::Table& TblTnt;  // "M6TNT.DB" persons in charge
    db::Table& TblSya;  // "M8SYA.db" own company
    db::Table& TblGrp;  // "M8GRP.DB" customer groups
    db::Table& TblBco;  // "M6BCO.DB" remarks
    db::Table& TblJMe;  // "M6JYOMEI.DB" condition names
    db::Table& TblDrv;  // "M8drv.DB" settings record, open
};

// Lists of the code guide that follow a code found in its master (TFrmGid kinds).
enum class GuideKind { Customers = 0, Persons = 1, Remarks = 2, OwnCompany = 6, Groups = 9 };

// What the rules need of the window around them. Every hook but message() has a default that does
// nothing.
class CoverHost {
public:
    virtual ~CoverHost() = default;
    // A message box; returns the button pressed.
    virtual ui::Answer message(const ui::Message& box) = 0;
    // A code was found in its master: the code guide, when it shows that list, goes to it.
    virtual void codeFound(GuideKind /*kind*/, int /*code*/) {}
    // The honorific code was stored ("1"-"4"): EditKeisyo is editable exactly for "4"; the focus
    // moves on after Tab or Enter.
    virtual void honorificChanged(std::string_view /*code*/) {}
    // The print title code was stored; `oldPattern` is the display pattern in force before.
    virtual void printTitleChanged(std::string_view /*oldCode*/, std::string_view /*newCode*/,
                                   int /*oldPattern*/) {}
    // The display pattern in force (TFrmMis.GridPatternNo).
    virtual int gridPatternNo() { return 1; }
    // The tax mode was stored: the tax-included columns and total follow it.
    virtual void taxModeChanged(std::string_view /*oldMode*/, std::string_view /*newMode*/) {}
    // The estimate is recalculated (K11Click with a cover field as sender, tax mode 1). Called with
    // the header in edit state.
    virtual void recalculate() {}
    // The rounding word of fHasu changed (EditTanHa).
    virtual void roundingWordChanged(std::string_view /*word*/) {}
};

// Whether any line of estimate `misNo` is a tax line, read on a cursor of its own on the lines
// table of the database `database` (an alias or folder) of `session`.
bool HasTaxLine(db::Session& session, const std::string& database, std::string_view misNo);

class CoverSheet {
public:
    // Attaches the rules to the fields of `header` (open on "M8KENMEI.DB"); detached again when
    // the object is destroyed. `header` and `masters` must outlive it.
    CoverSheet(db::Table& header, CoverMasters masters, CoverHost& host);
    ~CoverSheet();
    CoverSheet(const CoverSheet&) = delete;
    CoverSheet& operator=(const CoverSheet&) = delete;

    // TblKenBeforePost: the date and era of the post, the era offset of the estimate date, and no
    // blank numbers, labour prices or print pattern number. `today` counts days since 1899-12-30.
    void TblKenBeforePost(double today);
    // TblKenAfterPost: registers the codes marked for registration in their masters.
    void TblKenAfterPost();

    // Marks of codes the user agreed to register (the fields' Tag).
    bool customerMarked() const { return customerMarked_; }
    bool personMarked() const { return personMarked_; }
    bool groupMarked() const { return groupMarked_; }

    // The own-company name of a code (the lookup field fSyaMei); empty when not found.
    std::string OwnCompanyName(int code);
    // Condition name `n` (1-6) of the condition-name master's set for print title `code`; empty
    // when there is no such set.
    std::string ConditionName(int code, int n);

private:
    void attach();
    void detach();
    void refuse(std::string_view text, ui::MessageKind kind = ui::MessageKind::Warning);
    bool ask(std::string_view text, ui::Buttons buttons);
    void ensureEditing();

    void fYY2GetText(db::Field f, std::string& text);
    void fYY2SetText(db::Field f, std::string_view text);
    void fHasuSetText(db::Field f, std::string_view text);
    void fZHasuSetText(db::Field f, std::string_view text);
    void fTanKuSetText(db::Field f, std::string_view text);
    void fKeiCDSetText(db::Field f, std::string_view text);
    void fPHyoSetText(db::Field f, std::string_view text);
    void fPHyoValidate(db::Field f);
    void fZSyoriSetText(db::Field f, std::string_view text);
    void fZRitsuSetText(db::Field f, std::string_view text);
    void taxSettingValidate();
    void fRoumuSetText(db::Field f, std::string_view text);
    void fRoumuGetText(db::Field f, std::string& text);
    void fSyaCDSetText(db::Field f, std::string_view text);
    void conditionSetText(db::Field f, std::string_view text);
    void fTeiCDValidate(db::Field f);
    void fTanCDValidate(db::Field f);
    void fGrpCDValidate(db::Field f);

    void registerCustomer();
    void registerPerson();
    void registerGroup();

    db::Table& header_;
    CoverMasters masters_;
    CoverHost& host_;
    bool customerMarked_ = false;
    bool personMarked_ = false;
    bool groupMarked_ = false;
};

}  // namespace estimate
