#pragma once

#include <string_view>
#include <vector>

#include "platform/db/tabledef.h"

// The stored layouts of every table of the system: the estimate work tables and the two
// administrative tables of the work folder, the shared masters and the item-master tables. The
// table layer creates, checks and copies tables from these definitions; a layout change here is a
// change of the stored format.
namespace core {

// Table file names, spelled as the system spells them. Names are compared without regard to case
// everywhere ("M8meisai.DB" and "M8MEISAI.DB" are one table).
namespace tablefile {
// Work folder (alias "ZOLTINI6"): the estimate work tables and their clipboard copies.
inline constexpr std::string_view M8KENMEI = "M8KENMEI.DB";
inline constexpr std::string_view M8KBN = "M8KBN.DB";
inline constexpr std::string_view M8MEISAI = "M8MEISAI.DB";
inline constexpr std::string_view M6memo = "M6memo.db";
inline constexpr std::string_view M7Grid = "M7Grid.DB";
inline constexpr std::string_view M8WKEN = "M8WKEN.DB";
inline constexpr std::string_view M8WKBN = "M8WKBN.DB";
inline constexpr std::string_view M8WMEI = "M8WMEI.DB";
// Work folder: the settings record and the item-master locations.
inline constexpr std::string_view M8drv = "M8drv.DB";
inline constexpr std::string_view M6hink = "M6hink.DB";
// Master folder (alias "ZOLTTBL6").
inline constexpr std::string_view M8TIS = "M8TIS.DB";
inline constexpr std::string_view M8GRP = "M8GRP.DB";
inline constexpr std::string_view M6TNT = "M6TNT.DB";
inline constexpr std::string_view M6BCO = "M6BCO.DB";
inline constexpr std::string_view M8MBC = "M8MBC.DB";
inline constexpr std::string_view M6TANI = "M6TANI.DB";
inline constexpr std::string_view M6KOM = "M6KOM.DB";
inline constexpr std::string_view M6FUK = "M6FUK.DB";
inline constexpr std::string_view M7HINCD = "M7HINCD.DB";
inline constexpr std::string_view M6KIS = "M6KIS.DB";
inline constexpr std::string_view M6JYOMEI = "M6JYOMEI.DB";
inline constexpr std::string_view M8PRH = "M8PRH.db";
inline constexpr std::string_view M6HAT = "M6HAT.db";
inline constexpr std::string_view M8SYA = "M8SYA.db";
// Item-master folder (alias "ZOLTHIN6").
inline constexpr std::string_view M7HIMST = "M7HIMST.DB";
inline constexpr std::string_view M8HINMEI = "M8HINMEI.DB";
inline constexpr std::string_view M6HINSET = "M6HINSET.db";
}  // namespace tablefile

// The fourteen amount columns travel together and are addressed by position: the first is found
// by name, the other thirteen are the next thirteen fields. Indexes are zero-based field positions.
inline constexpr int kAmountColumnCount = 14;
// Detail line ("M8MEISAI.DB", "M8WMEI.DB"): `fKin` .. `fEGen2`, `fKin` text, the others float.
inline constexpr std::string_view kLineFirstAmountField = "fKin";
inline constexpr int kLineFirstAmountIndex = 19;
// Construction item ("M8KBN.DB", "M8WKBN.DB"): `fTKin` .. `fTEGen2`, all float.
inline constexpr std::string_view kItemFirstAmountField = "fTKin";
inline constexpr int kItemFirstAmountIndex = 4;
// Estimate header ("M8KENMEI.DB", "M8WKEN.DB"): `fKin` .. `fTa2Gen`, `fKin` and `fGenka` money.
inline constexpr std::string_view kHeaderFirstAmountField = "fKin";
inline constexpr int kHeaderFirstAmountIndex = 57;

// Groups of the settings record "M8drv.DB" that are addressed by position from their first field.
// The expense ranges interleave start and end: `fBunS1`, `fBunE1`, `fBunS2`, ... `fBunE10`.
inline constexpr std::string_view kDrvBunFirstField = "fBunS1";
inline constexpr int kDrvBunFieldCount = 20;
// Line-kind colours, nine fields each, for the line kinds 1 to 8 and 11 in that order.
inline constexpr std::string_view kDrvMColFirstField = "fMCol1";
inline constexpr std::string_view kDrvMBoldFirstField = "fMBold1";
inline constexpr std::string_view kDrvMBColFirstField = "fMBCol1";
inline constexpr int kDrvLineKindSlotCount = 9;
// Labour unit prices A to E and the ten report file names, copied by position into a new header.
inline constexpr std::string_view kDrvRouFirstField = "fRou1";
inline constexpr int kDrvRouFieldCount = 5;
inline constexpr std::string_view kDrvPPatFirstField = "fPPat1";
inline constexpr int kDrvPPatFieldCount = 10;

// The layout of a table file, found without regard to case; nullptr for a name that is no table
// of the system.
const db::TableDef* findTableDef(std::string_view fileName);

// As findTableDef, but an unknown name throws std::invalid_argument naming the file.
const db::TableDef& tableDef(std::string_view fileName);

// The eight work tables of the work folder in the order in which they are created: "M8KENMEI.DB",
// "M8WKEN.DB", "M8MEISAI.DB", "M8WMEI.DB", "M8KBN.DB", "M8WKBN.DB", "M6memo.db", "M7Grid.DB".
const std::vector<const db::TableDef*>& workTableDefs();

// The two administrative tables of the work folder: "M8drv.DB" and "M6hink.DB". They are not part
// of the work tables: recreating the work tables leaves them alone.
const std::vector<const db::TableDef*>& adminTableDefs();

// The fourteen shared masters of the master folder.
const std::vector<const db::TableDef*>& masterTableDefs();

// The three tables of an item-master folder: "M7HIMST.DB", "M8HINMEI.DB", "M6HINSET.db".
const std::vector<const db::TableDef*>& itemMasterTableDefs();

// Every table above.
const std::vector<const db::TableDef*>& allTableDefs();

}  // namespace core
