// The stored layouts against the tables they are defined by. The expected rows are written out as
// literals on purpose: they guard the stored format, so a changed field order, type or width, a
// lost index or a renamed one must fail here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/schema.h"

namespace {

// "<position> <name> <type>[ <size>]" per field, "<index name> <field>;<field>[ ci]" per index with
// "primary" for the primary key.
constexpr const char* kHeaderFields = R"(
1 fMisNo text 12
2 fNengo1 text 4
3 fYY1 int16
4 fWa1 int16
5 fMM1 int16
6 fDD1 int16
7 fNengo2 text 4
8 fYY2 int16
9 fWa2 int16
10 fMM2 int16
11 fDD2 int16
12 fTeiCD text 4
13 fTei1 text 64
14 fTei2 text 64
15 fHKu text 1
16 fTRitsu int16
17 fHasu int16
18 fJyo1 text 10
19 fKMei text 64
20 fKBasyo text 64
21 fTanCD text 3
22 fTMei text 20
23 fPHyo text 1
24 fHyodai text 14
25 fJyuKu text 1
26 fZSyori text 1
27 fZRitsu int16
28 fZHasu text 1
29 fPPat1 text 32
30 fPPat2 text 32
31 fPPat3 text 32
32 fPPat4 text 32
33 fPPat5 text 32
34 fPPat6 text 32
35 fPPat7 text 32
36 fPPat8 text 32
37 fPPat9 text 32
38 fPPat10 text 32
39 fJyo2 text 10
40 fJyo3 text 10
41 fJyo4 text 10
42 fJyo5 text 10
43 fJyo6 text 10
44 fKigen text 64
45 fBikou text 64
46 fGaiyo text 64
47 fHarai text 64
48 fKeiCD text 1
49 fKeisyo text 6
50 fKeiKu text 1
51 fMemo text 64
52 fRoumu1 text 6
53 fRoumu2 text 6
54 fRoumu3 text 6
55 fRoumu4 text 6
56 fRoumu5 text 6
57 fSeiMei text 42
58 fKin money
59 fGenka money
60 fZai float
61 fZGen float
62 fRKin float
63 fRGen float
64 fKKin float
65 fKGen float
66 fTa0Kin float
67 fTa0Gen float
68 fTa1Kin float
69 fTa1Gen float
70 fTa2Kin float
71 fTa2Gen float
72 fZei float
73 fBuKin float
74 fBuGen float
75 fID text 10
76 fPPatNo text 1
77 fZPatNo text 1
78 fGPatNo text 1
79 fMisNo2 text 12
80 fPass text 255
81 fSyaCD int16
82 fPPatS1 logical
83 fPPatS2 logical
84 fPPatS3 logical
85 fPPatS4 logical
86 fPPatS5 logical
87 fPPatS6 logical
88 fPPatS7 logical
89 fPPatS8 logical
90 fPPatS9 logical
91 fPPatS10 logical
92 fTAdd1 text 64
93 fTAdd2 text 64
94 fTTel1 text 15
95 fTTel2 text 15
96 fTYubin text 8
97 fSouKin float
98 fZenSei float
99 fNyukin float
100 fCrDate timestamp
101 fEdDate timestamp
102 fPrDate timestamp
103 fNyuKu int16
104 fBuKin2 float
105 fBuGen2 float
106 fGrpCD int16
107 fGrpMei text 64
108 fYusen text 1
109 fTeiKin float
110 fTanKu text 1
)";

// Expected for M8KBN.DB and for its copy M8WKBN.DB, so a change made to one of the two tables
// alone fails. Rows 5 to 18, fTKin to fTEGen2, are the fourteen amount columns that are also
// reached by position. A field inserted before or among them shifts what positional code reads.
constexpr const char* kItemFields = R"(
1 fMisNo text 12
2 fKouNo int16
3 fFLG int16
4 fOKouNo int16
5 fTKin float
6 fTGen float
7 fTZai float
8 fTZGen float
9 fTRou float
10 fTRGen float
11 fTKei float
12 fTKGen float
13 fTEKei float
14 fTEGen float
15 fTEKei1 float
16 fTEGen1 float
17 fTEKei2 float
18 fTEGen2 float
19 fTKake1 float
20 fTKake2 float
21 fTZei float
22 fPNo int16
23 fPrtCD int16
24 fRouTan float
25 fRouGen float
26 fLayout int16
27 fTSouKin float
28 fTNyukin float
29 fTKakeF1 float
30 fTKakeF2 float
31 fTTeiKin float
32 fPrtFlg int16
)";

// Shared by M8MEISAI.DB and M8WMEI.DB. Quantity and price columns such as fMSu, fGSu, fMTan and
// fMGen are text, as is the amount fKin, while the amounts after it are float. Text columns can
// hold an entry that is no number, such as "abc", which a float column could not. Rows 20 to 33
// are the positional amount columns, so their order matters as much as their types.
constexpr const char* kLineFields = R"(
1 fMisNo text 12
2 fKouNo int16
3 fGyoNo int16
4 fHinCD text 16
5 fGyoKu int16
6 fHinsyu int16
7 fSHin int32
8 fHinban text 64
9 fMei text 80
10 fMSu text 11
11 fGSu text 11
12 fTani text 4
13 fKake float
14 fMTan text 13
15 fMasTan float
16 fMGen text 13
17 fMasGen float
18 fMKake1 float
19 fMKake2 float
20 fKin text 15
21 fGen float
22 fZai float
23 fZGen float
24 fRoumu float
25 fRGen float
26 fKeihi float
27 fKGen float
28 fEKei float
29 fEGen float
30 fEKei1 float
31 fEGen1 float
32 fEKei2 float
33 fEGen2 float
34 fBikou text 30
35 fRitsu1 int16
36 fRitsu2 int16
37 fKake1 int16
38 fTanStr text 12
39 fKinStr text 12
40 fHikCD int16
41 fHatCD int16
42 fURL text 128
43 fImage binary 1
44 fRouTan float
45 fRouGen float
46 fSouTan float
47 fSouKin float
48 fDate timestamp
49 fMKake3 float
50 fMKake4 float
51 fMKake5 float
52 fTiiki text 20
53 fHokyu float
54 fBikou2 text 30
55 fKaMei0 text 32
56 fKaMei1 text 32
57 fKaMei2 text 32
58 fKaMei3 text 32
59 fKaMei4 text 32
60 fKaMei5 text 32
61 fExpCD1 text 32
62 fExpCD2 text 18
63 fTeiTan float
64 fTeiKin float
)";

// The size is written for the memo field too, because hasSize counts Memo among the sized types.
constexpr const char* kMemoFields = R"(
1 fMisNo text 12
2 fMemo memo 8
)";

constexpr const char* kGridFields = R"(
1 fMisNo text 12
2 fPHyo int16
3 fNo int16
4 fFldName text 8
5 fWidth int16
6 fRead logical
7 fCColor int32
8 fFColor int32
9 fTAlign int16
)";

constexpr const char* kHinkFields = R"(
1 fCD int16
2 fMei text 20
3 fPath text 255
)";

// fTeiCD is int32 here but text 4 in the header row, so the two columns of that name do not have
// the same type.
constexpr const char* kM8TISFields = R"(
1 fTeiCD int32
2 fTei1 text 64
3 fTei2 text 64
4 fAdd1 text 64
5 fAdd2 text 64
6 fTel1 text 15
7 fTel2 text 15
8 fYubin text 8
9 fTRitsu int32
10 fHasu int16
11 fPNo int32
12 fCD2 int16
)";

constexpr const char* kM8GRPFields = R"(
1 fCD int16
2 fMei text 64
)";

constexpr const char* kM6TNTFields = R"(
1 fTanCD int32
2 fTMei text 20
)";

// Same shape as the next table but with a wider fBikou, 64 against 30. The widths match fBikou in
// the header and in the line layout respectively, so the two literals cannot be merged.
constexpr const char* kM6BCOFields = R"(
1 fBikCD int16
2 fBikou text 64
)";

constexpr const char* kM8MBCFields = R"(
1 fBikCD int16
2 fBikou text 30
)";

// fMei is 4 wide, the same width as fTani in the line and M8HINMEI.DB layouts.
constexpr const char* kM6TANIFields = R"(
1 fCode int16
2 fMei text 4
)";

constexpr const char* kM6KOMFields = R"(
1 fCD int16
2 fMei text 64
)";

constexpr const char* kM6FUKFields = R"(
1 fCD int16
2 fMei text 20
3 fSiki1 text 50
4 fSiki2 text 50
5 fMaru1 int16
6 fMaru2 int16
)";

constexpr const char* kM7HINCDFields = R"(
1 fCD int16
2 fMei text 30
3 fRi1 int16
4 fRi2 int16
5 fFTanCD int16
6 fKakeMei1 text 32
7 fKakeMei2 text 32
8 fKakeMei3 text 32
9 fKakeMei4 text 32
10 fKakeMei5 text 32
11 fHokyu float
)";

// The key is the pair fCD1 and fCD2, so the order of the first two rows is also the order of the
// key. fCD2 has to be int32: a code such as 90001 does not fit into int16, which ends at 32767.
constexpr const char* kM6KISFields = R"(
1 fCD1 int16
2 fCD2 int32
3 fMei text 14
4 fSyuTai int16
5 fHSyuS int16
6 fHSyuE int16
7 fHinS1 int32
8 fHinE1 int32
9 fHinS2 int32
10 fHinE2 int32
11 fSiki1 text 26
12 fMaru1 int16
13 fSiki2 text 26
14 fMaru2 int16
15 fKeiKu int16
)";

constexpr const char* kM6JYOMEIFields = R"(
1 fCD int16
2 fMei text 20
3 fMei1 text 10
4 fMei2 text 10
5 fMei3 text 10
6 fMei4 text 10
7 fMei5 text 10
8 fMei6 text 10
)";

constexpr const char* kM8PRHFields = R"(
1 fCD int16
2 fMei text 20
3 fHinM text 64
4 fSuM text 6
5 fTaniM text 4
6 fTanM text 12
7 fKinM text 12
8 fBiM text 30
9 fHBanM text 16
10 fGyoM text 3
11 fHyoM text 12
12 fMoji1 text 30
13 fMoji2 text 30
14 fImgM text 12
15 fYMDM text 12
16 fKaMeiM text 30
17 fURLM text 30
18 fExpCD1M text 30
19 fExpCD2M text 30
20 fBi2M text 30
21 fHin2M text 30
22 fHin3M text 30
23 fTeiTanM text 12
24 fTeiKinM text 12
)";

constexpr const char* kM6HATFields = R"(
1 fCD int16
2 fMei text 64
)";

constexpr const char* kM8SYAFields = R"(
1 fCD int16
2 fMei1 text 32
3 fMei2 text 32
4 fMei3 text 32
5 fAdd1 text 32
6 fAdd2 text 32
7 fTel1 text 15
8 fTel2 text 15
9 fYubin text 8
10 fMail text 32
11 fURL text 128
)";

constexpr const char* kM7HIMSTFields = R"(
1 fCD int16
2 fMei text 60
3 fHinsyu int16
)";

// fTanka and fGenka are float here, whereas the unit price fMTan and fMGen of an estimate line are
// text. fCD is int32, unlike the int16 fCD of M7HIMST.DB.
constexpr const char* kM8HINMEIFields = R"(
1 fCD int32
2 fMei text 80
3 fTani text 4
4 fTanka float
5 fGenka float
6 fKake1 float
7 fKake2 float
8 fKake3 float
9 fKake4 float
10 fKake5 float
11 fHinsyu int16
12 fHinban text 64
13 fColor int32
14 fType1 text 1
15 fLMode int16
16 fPen int16
17 fLine int16
18 fClip int16
19 fSymbol text 8
20 fSetFlg text 1
21 fURL text 128
22 fImage binary 1
23 fTiiki text 20
24 fExpCD1 text 32
25 fExpCD2 text 18
26 fHokyu float
27 fRi1 int16
28 fRi2 int16
29 fTeika float
)";

// The primary key is fCD with fGyo, so one fCD can own several rows, told apart by fGyo. The
// lower-case starts of fbai, foCD and foHinCD belong to the expected names, since the rows are
// compared with regard to case.
constexpr const char* kM6HINSETFields = R"(
1 fCD int32
2 fGyo int16
3 fHinCD int32
4 fbai int16
5 foCD int32
6 foHinCD int32
)";

// The index literals are compared in order as well: the primary key first, then the secondary
// indexes in the order in which the definition lists them. An index may bear the name of its
// field, as fTanCD does.
constexpr const char* kHeaderIndexes = R"(
primary fMisNo
IX1 fYY1;fMM1;fDD1
fTanCD fTanCD
fTeiCD fTeiCD
)";
// The order of the names within a row is part of the expectation. The primary key runs estimate,
// item, line, and a key search that passes its values in that order depends on it. Only MeiIX5
// ignores case.
constexpr const char* kLineIndexes = R"(
primary fMisNo;fKouNo;fGyoNo
MeiIX2 fMisNo;fHinCD
MeiIX3 fMisNo;fKouNo;fHinsyu;fSHin
MeiIX4 fMisNo;fKouNo;fGyoKu
MeiIX5 fMisNo;fHinsyu;fHinCD;fMTan;fMGen ci
)";
constexpr const char* kItemIndexes = R"(
primary fMisNo;fKouNo
KbnIX2 fMisNo;fOKouNo
KbnIX3 fMisNo;fPrtCD ci
)";

// Splits an expected literal into rows. It takes both the raw multi-line strings and short ones
// such as "primary fCD", because getline also returns a last line that has no newline after it.
std::vector<std::string> lines(const char* literal) {
    std::vector<std::string> result;
    std::istringstream in(literal);
    for (std::string line; std::getline(in, line);) {
        // The raw literals begin with a newline, so the first line read is empty. If it were kept,
        // each expected row would stand one place too low and the whole comparison would fail.
        if (!line.empty()) {
            result.push_back(line);
        }
    }
    return result;
}

// Types that no literal uses, such as date and autoinc, are named as well, so a field changed to
// one of them shows a readable type in the failure. The switch has no default, which lets a
// compiler warn when an enumerator is added without a case.
std::string typeName(db::FieldType type) {
    switch (type) {
        case db::FieldType::Text:
            return "text";
        case db::FieldType::Int16:
            return "int16";
        case db::FieldType::Int32:
            return "int32";
        case db::FieldType::Float:
            return "float";
        case db::FieldType::Money:
            return "money";
        case db::FieldType::Logical:
            return "logical";
        case db::FieldType::Date:
            return "date";
        case db::FieldType::Time:
            return "time";
        case db::FieldType::Timestamp:
            return "timestamp";
        case db::FieldType::Memo:
            return "memo";
        case db::FieldType::Binary:
            return "binary";
        case db::FieldType::AutoInc:
            return "autoinc";
    }
    return "?";
}

// For these types the size is part of the stored format and is always written, even when it is 0.
// A text that lost its width therefore appears as "text 0" and does not match.
bool hasSize(db::FieldType type) {
    return type == db::FieldType::Text || type == db::FieldType::Memo || type == db::FieldType::Binary;
}

// Renders a definition in the notation of the literals. The position is counted from 1 and is part
// of the row, so a field moved to another place fails even when its name and type are unchanged.
std::vector<std::string> fieldRows(const db::TableDef& def) {
    std::vector<std::string> rows;
    int position = 1;
    for (const db::FieldDef& field : def.fields) {
        std::string row = std::to_string(position++) + " " + field.name + " " + typeName(field.type);
        if (hasSize(field.type)) {
            row += " " + std::to_string(field.size);
        } else if (field.size != 0) {
            // A size on a type that should have none gives a row such as "3 fYY1 int16 size 2". No
            // literal has that form, so a stray size fails instead of going unnoticed.
            row += " size " + std::to_string(field.size);
        }
        rows.push_back(row);
    }
    return rows;
}

// The separator is left out while the text is still empty: fCD2 and fTeiCD become "fCD2;fTeiCD".
// An empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ";") + name;
    }
    return text;
}

// The primary key is not stored as an index but as a count of leading fields, so its row is built
// from the front of the field list. With a count of 2, M8KBN.DB gives "primary fMisNo;fKouNo". A
// count of 0 gives no primary row at all.
std::vector<std::string> indexRows(const db::TableDef& def) {
    std::vector<std::string> rows;
    if (def.keyFieldCount > 0) {
        std::vector<std::string> key;
        // The second condition keeps a key count larger than the table from reading past the
        // fields. The row then merely comes out short; EveryLayoutIsWellFormed checks the count
        // itself.
        for (int i = 0; i < def.keyFieldCount && i < int(def.fields.size()); ++i) {
            key.push_back(def.fields[i].name);
        }
        rows.push_back("primary " + joined(key));
    }
    for (const db::IndexDef& index : def.indexes) {
        std::string row = index.name + " " + joined(index.fields);
        row += index.caseInsensitive ? " ci" : "";
        // No index literal contains "unique" or "desc", so setting either flag on one of the
        // compared tables makes its row differ. The suffixes have a fixed order: ci, unique, desc.
        row += index.unique ? " unique" : "";
        row += index.descending ? " desc" : "";
        rows.push_back(row);
    }
    return rows;
}

// One table with its two literals. The file name serves three purposes: the lookup, the expected
// spelling of the stored name, and the name of the generated test.
struct LayoutCase {
    const char* fileName;
    const char* fields;
    const char* indexes;
};

// GoogleTest finds this overload through the namespace of LayoutCase, so it has to stay in the
// same one. Without it the parameter would be printed as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.fileName;
}

// Row by row, so that a failure names the row that differs rather than two long lists.
void expectRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // EXPECT rather than ASSERT, so that the loops below still run and name the rows when the
    // counts differ.
    EXPECT_EQ(actual.size(), expected.size());
    // Rows are compared by position and only as far as both lists reach. After a field is lost
    // from the middle, each later row differs too, because its number has changed; the first
    // reported row is the one to look at.
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "row " << i + 1;
    }
    // At most one of the two closing loops does anything: this one when the definition has more
    // rows than expected, the next when it has fewer.
    for (std::size_t i = expected.size(); i < actual.size(); ++i) {
        ADD_FAILURE() << "unexpected row " << actual[i];
    }
    for (std::size_t i = actual.size(); i < expected.size(); ++i) {
        ADD_FAILURE() << "missing row " << expected[i];
    }
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, MatchesItsTable) {
    const LayoutCase& c = GetParam();
    const db::TableDef& def = core::tableDef(c.fileName);
    // The lookup ignores case but this comparison does not, so the stored spelling is fixed too,
    // for example the lower-case extension of "M6memo.db".
    EXPECT_EQ(def.name, c.fileName);
    expectRows(fieldRows(def), lines(c.fields));
    expectRows(indexRows(def), lines(c.indexes));
}

// Covers 26 of the 27 tables that allTableDefs returns; M8drv.DB has a test of its own further
// down. An original and its work copy are given the same literals, which keeps their layouts
// equal. A new table needs a case here as well as a place in ListsPerFolder.
INSTANTIATE_TEST_SUITE_P(
    Schema, LayoutTest,
    testing::Values(LayoutCase{"M8KENMEI.DB", kHeaderFields, kHeaderIndexes},
                    LayoutCase{"M8WKEN.DB", kHeaderFields, kHeaderIndexes},
                    LayoutCase{"M8KBN.DB", kItemFields, kItemIndexes},
                    LayoutCase{"M8WKBN.DB", kItemFields, kItemIndexes},
                    LayoutCase{"M8MEISAI.DB", kLineFields, kLineIndexes},
                    LayoutCase{"M8WMEI.DB", kLineFields, kLineIndexes},
                    LayoutCase{"M6memo.db", kMemoFields, "primary fMisNo"},
                    LayoutCase{"M7Grid.DB", kGridFields, "primary fMisNo;fPHyo;fNo"},
                    LayoutCase{"M6hink.DB", kHinkFields, "primary fCD"},
                    LayoutCase{"M8TIS.DB", kM8TISFields, "primary fTeiCD\nix2 fCD2;fTeiCD"},
                    LayoutCase{"M8GRP.DB", kM8GRPFields, "primary fCD"},
                    LayoutCase{"M6TNT.DB", kM6TNTFields, "primary fTanCD"},
                    LayoutCase{"M6BCO.DB", kM6BCOFields, "primary fBikCD"},
                    LayoutCase{"M8MBC.DB", kM8MBCFields, "primary fBikCD"},
                    LayoutCase{"M6TANI.DB", kM6TANIFields, "primary fCode"},
                    LayoutCase{"M6KOM.DB", kM6KOMFields, "primary fCD"},
                    LayoutCase{"M6FUK.DB", kM6FUKFields, "primary fCD"},
                    LayoutCase{"M7HINCD.DB", kM7HINCDFields, "primary fCD"},
                    LayoutCase{"M6KIS.DB", kM6KISFields, "primary fCD1;fCD2"},
                    LayoutCase{"M6JYOMEI.DB", kM6JYOMEIFields, "primary fCD"},
                    LayoutCase{"M8PRH.db", kM8PRHFields, "primary fCD"},
                    LayoutCase{"M6HAT.db", kM6HATFields, "primary fCD"},
                    LayoutCase{"M8SYA.db", kM8SYAFields, "primary fCD"},
                    LayoutCase{"M7HIMST.DB", kM7HIMSTFields, "primary fCD"},
                    LayoutCase{"M8HINMEI.DB", kM8HINMEIFields, "primary fCD\nix2 fHinban ci"},
                    LayoutCase{"M6HINSET.db", kM6HINSETFields, "primary fCD;fGyo\nfHinCD fHinCD"}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the dot
        // is dropped: "M8TIS.DB" becomes "M8TISDB". The results must also differ from each other,
        // which holds as long as no two file names differ in punctuation alone.
        std::string name;
        for (const char* p = info.param.fileName; *p != '\0'; ++p) {
            // The cast matters because isalnum is undefined for a negative char value other than
            // EOF.
            if (std::isalnum(static_cast<unsigned char>(*p))) {
                name += *p;
            }
        }
        return name;
    });

// The fourteen amount columns as the positional routines reach them: the first by name, the other
// thirteen by position.
TEST(Schema, AmountColumnsStartWhereTheConstantsSay) {
    struct Case {
        const char* table;
        std::string_view firstName;
        int firstIndex;
        const char* names;
    };
    const Case cases[] = {
        {"M8MEISAI.DB", core::kLineFirstAmountField, core::kLineFirstAmountIndex,
         "fKin;fGen;fZai;fZGen;fRoumu;fRGen;fKeihi;fKGen;fEKei;fEGen;fEKei1;fEGen1;fEKei2;fEGen2"},
        {"M8WMEI.DB", core::kLineFirstAmountField, core::kLineFirstAmountIndex,
         "fKin;fGen;fZai;fZGen;fRoumu;fRGen;fKeihi;fKGen;fEKei;fEGen;fEKei1;fEGen1;fEKei2;fEGen2"},
        {"M8KBN.DB", core::kItemFirstAmountField, core::kItemFirstAmountIndex,
         "fTKin;fTGen;fTZai;fTZGen;fTRou;fTRGen;fTKei;fTKGen;fTEKei;fTEGen;fTEKei1;fTEGen1;fTEKei2;fTEGen2"},
        {"M8KENMEI.DB", core::kHeaderFirstAmountField, core::kHeaderFirstAmountIndex,
         "fKin;fGenka;fZai;fZGen;fRKin;fRGen;fKKin;fKGen;fTa0Kin;fTa0Gen;fTa1Kin;fTa1Gen;fTa2Kin;fTa2Gen"},
    };
    // The lists above hold fourteen names each. With another count the comparisons below would
    // mean nothing, so the test stops here.
    ASSERT_EQ(core::kAmountColumnCount, 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const db::TableDef& def = core::tableDef(c.table);
        // Has to be an ASSERT, since the lines below index the fields without a further check. For
        // the header the sum is 57 + 14 = 71, within its 110 fields.
        ASSERT_LE(c.firstIndex + core::kAmountColumnCount, int(def.fields.size()));
        EXPECT_EQ(def.fields[c.firstIndex].name, c.firstName);
        std::vector<std::string> names;
        for (int k = 0; k < core::kAmountColumnCount; ++k) {
            names.push_back(def.fields[c.firstIndex + k].name);
        }
        // Checking the first name alone would not notice two amount columns swapped further on, so
        // the whole run is compared in order.
        EXPECT_EQ(joined(names), c.names);
    }
    // One-based field numbers as the tables count them: line 20-33, item 5-18, header 58-71.
    EXPECT_EQ(core::kLineFirstAmountIndex + 1, 20);
    // The constants count from 0 and the layout literals from 1, hence the + 1: index 4 is row 5,
    // fTKin.
    EXPECT_EQ(core::kItemFirstAmountIndex + 1, 5);
    EXPECT_EQ(core::kHeaderFirstAmountIndex + 1, 58);
}

// The settings record: every field the settings stores name, of the kind its readers expect. The
// groups that are addressed by position are checked by position.
TEST(Schema, SettingsRecordHoldsEveryFieldInItsGroups) {
    const db::TableDef& def = core::tableDef("M8drv.DB");
    // The settings table has neither a primary key nor a secondary index, so indexRows would give
    // no rows for it.
    EXPECT_EQ(def.keyFieldCount, 0);
    EXPECT_TRUE(def.indexes.empty());

    // "<name> <kind>": text, integer (16 or 32 bits), code32 (item codes up to 90999), number,
    // colour, boolean.
    std::vector<std::string> expected = lines(R"(
fNengo text
fWa integer
fZRitsu number
fZHasu integer
fZSyori integer
fJyun integer
fSyaCD integer
fHaHin integer
fHaHinCD code32
fSuSyo integer
fTanSyo integer
fKouRen integer
fTaniMd integer
fSuHa integer
fKinHa integer
fGSyori integer
fYusen integer
fAHinCD code32
fAHsyCD integer
fBunMei1 text
fBunMei2 text
fAColor colour
fFName text
fFSize integer
fHikCD integer
fFLSu1 number
fFMSu1 number
)");
    // The numbered fields are generated rather than written out. With the 27 rows above they make
    // 27 + 6 + 30 + 10 + 27 = 100 expected fields.
    for (int n = 1; n <= 6; ++n) {
        expected.push_back("fTHasu" + std::to_string(n) + " integer");
    }
    for (int n = 1; n <= 10; ++n) {
        expected.push_back("fBunS" + std::to_string(n) + " code32");
        expected.push_back("fBunE" + std::to_string(n) + " code32");
        expected.push_back("fPPat" + std::to_string(n) + " text");
    }
    for (int n = 1; n <= 5; ++n) {
        expected.push_back("fRou" + std::to_string(n) + " number");
        expected.push_back("fMeiPat" + std::to_string(n) + " text");
    }
    // The line kinds jump from 8 to 11, which is why they are listed instead of counted. These
    // nine entries correspond to the slots checked by position below.
    for (const char* kind : {"1", "2", "3", "4", "5", "6", "7", "8", "11"}) {
        expected.push_back(std::string("fMCol") + kind + " colour");
        expected.push_back(std::string("fMBCol") + kind + " colour");
        expected.push_back(std::string("fMBold") + kind + " boolean");
    }

    // Reduces a stored type to the kind used in the expected rows. A type outside the listed ones
    // keeps its plain type name, which equals no expected kind and so fails.
    const auto kindOf = [](const db::FieldDef& field) -> std::string {
        switch (field.type) {
            case db::FieldType::Text:
                return field.size > 0 ? "text" : "text without width";
            case db::FieldType::Int16:
                return "integer";
            case db::FieldType::Int32:
                // Colours and long codes are both stored as Int32, so only the name can tell them
                // apart. The fMCol and fMBCol groups and fAColor count as colours, and any other
                // Int32 starts as a code32. A new colour field with a different prefix would need
                // to be added here.
                return field.name.starts_with("fM") || field.name == "fAColor" ? "colour" : "code32";
            case db::FieldType::Float:
                return "number";
            case db::FieldType::Logical:
                return "boolean";
            default:
                return typeName(field.type);
        }
    };
    // A multiset ignores the order of the fields but still counts them, so a field defined twice
    // fails where a set would hide it. Order is checked only for the groups below.
    std::multiset<std::string> actual;
    for (const db::FieldDef& field : def.fields) {
        std::string kind = kindOf(field);
        // A 32-bit field serves wherever a 16-bit integer is expected.
        const std::string asInteger = field.name + " integer";
        // The allowance works in one direction. An Int32 passes where "integer" is expected, but
        // an Int16 stays "integer" and fails where "code32" is expected, because a code of 90999
        // does not fit into 16 bits.
        if (kind == "code32" && std::find(expected.begin(), expected.end(), asInteger) != expected.end()) {
            kind = "integer";
        }
        actual.insert(field.name + " " + kind);
    }
    EXPECT_EQ(actual, std::multiset<std::string>(expected.begin(), expected.end()));

    // Joins the names of count consecutive fields from the named one on. An unknown first name
    // gives an empty string and a run past the last field is cut short; either way the comparison
    // fails without reading outside the table.
    const auto group = [&def](std::string_view first, int count) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < def.fields.size(); ++i) {
            if (def.fields[i].name == first) {
                for (int k = 0; k < count && i + k < def.fields.size(); ++k) {
                    names.push_back(def.fields[i + k].name);
                }
            }
        }
        return joined(names);
    };
    // Start and end fields alternate, so pair n lies at offsets 2(n - 1) and 2(n - 1) + 1 from
    // fBunS1. Pair 3, for example, is at offsets 4 and 5. Grouping all starts before all ends
    // would break that.
    EXPECT_EQ(group(core::kDrvBunFirstField, core::kDrvBunFieldCount),
              "fBunS1;fBunE1;fBunS2;fBunE2;fBunS3;fBunE3;fBunS4;fBunE4;fBunS5;fBunE5;"
              "fBunS6;fBunE6;fBunS7;fBunE7;fBunS8;fBunE8;fBunS9;fBunE9;fBunS10;fBunE10");
    // The last slot, offset 8, holds kind 11. For kinds 1 to 8 the offset is the kind minus one,
    // but that rule does not reach kind 11. The bold and background groups below keep the same
    // slot order, so one slot number fits all three.
    EXPECT_EQ(group(core::kDrvMColFirstField, core::kDrvLineKindSlotCount),
              "fMCol1;fMCol2;fMCol3;fMCol4;fMCol5;fMCol6;fMCol7;fMCol8;fMCol11");
    EXPECT_EQ(group(core::kDrvMBoldFirstField, core::kDrvLineKindSlotCount),
              "fMBold1;fMBold2;fMBold3;fMBold4;fMBold5;fMBold6;fMBold7;fMBold8;fMBold11");
    EXPECT_EQ(group(core::kDrvMBColFirstField, core::kDrvLineKindSlotCount),
              "fMBCol1;fMBCol2;fMBCol3;fMBCol4;fMBCol5;fMBCol6;fMBCol7;fMBCol8;fMBCol11");
    EXPECT_EQ(group(core::kDrvRouFirstField, core::kDrvRouFieldCount), "fRou1;fRou2;fRou3;fRou4;fRou5");
    EXPECT_EQ(group(core::kDrvPPatFirstField, core::kDrvPPatFieldCount),
              "fPPat1;fPPat2;fPPat3;fPPat4;fPPat5;fPPat6;fPPat7;fPPat8;fPPat9;fPPat10");

    // A new estimate copies the report names into the header's fields of the same name: the widths
    // must agree, or a name would be cut on the way.
    const db::TableDef& header = core::tableDef("M8KENMEI.DB");
    // The loop runs over the settings fields, where only fPPat1 to fPPat10 have this prefix. The
    // header has further names that start the same way, such as fPPatNo and fPPatS1, and these are
    // not visited.
    for (const db::FieldDef& field : def.fields) {
        if (field.name.starts_with("fPPat")) {
            const auto it = std::find_if(header.fields.begin(), header.fields.end(),
                                         [&](const db::FieldDef& h) { return h.name == field.name; });
            // ASSERT, because the next line dereferences the iterator.
            ASSERT_NE(it, header.fields.end()) << field.name;
            EXPECT_EQ(field.size, it->size) << field.name;
        }
    }
}

TEST(Schema, NamesResolveWithoutRegardToCase) {
    for (const char* spelling :
         {"M8meisai.DB", "m8meisai.db", "M8WMei.db", "M8WKen.db", "M8kenmei.DB", "M8kbn.DB", "M8WKbn.db",
          "M6MEMO.DB", "M7GRID.db", "M8DRV.DB", "M6HINK.db", "M8PRH.DB", "M6HINSET.DB", "m8sya.DB",
          "M6tnt.db", "M6Tani.db", "M7HINCD.db"}) {
        const db::TableDef* def = core::findTableDef(spelling);
        ASSERT_NE(def, nullptr) << spelling;
        // Compares addresses: both functions must hand out the same definition object, not two
        // equal ones.
        EXPECT_EQ(&core::tableDef(spelling), def);
        std::string lower1 = def->name, lower2 = spelling;
        for (auto* s : {&lower1, &lower2}) {
            for (char& ch : *s) {
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            }
        }
        // The stored name may be spelled differently from the one asked for, so both are lowered
        // first. This shows that the lookup found the right table and not merely some table.
        EXPECT_EQ(lower1, lower2);
    }
}

// The names are near misses: no extension, a trailing space, a different prefix, one letter too
// many. The lookup must therefore neither trim nor match on a prefix. findTableDef reports an
// unknown name with a null pointer, tableDef with an exception, so callers of the former have to
// test the result.
TEST(Schema, UnknownNamesAreRefused) {
    for (const char* name : {"", "M8MEISAI", "M8MEISAI.DB ", "M5HINK.DB", "tables.sqlite3", "M8MEISAI.DBX"}) {
        EXPECT_EQ(core::findTableDef(name), nullptr) << name;
        EXPECT_THROW(core::tableDef(name), std::invalid_argument) << name;
    }
}

std::string namesOf(const std::vector<const db::TableDef*>& defs) {
    std::vector<std::string> names;
    for (const db::TableDef* def : defs) {
        names.push_back(def->name);
    }
    return joined(names);
}

TEST(Schema, ListsPerFolder) {
    // The work tables in the order in which they are created, each copy after its original.
    EXPECT_EQ(namesOf(core::workTableDefs()),
              "M8KENMEI.DB;M8WKEN.DB;M8MEISAI.DB;M8WMEI.DB;M8KBN.DB;M8WKBN.DB;M6memo.db;M7Grid.DB");
    // The comparison uses the stored spelling and the order within each list, so reordering a list
    // fails even when its members are the same.
    EXPECT_EQ(namesOf(core::adminTableDefs()), "M8drv.DB;M6hink.DB");
    EXPECT_EQ(namesOf(core::masterTableDefs()),
              "M8TIS.DB;M8GRP.DB;M6TNT.DB;M6BCO.DB;M8MBC.DB;M6TANI.DB;M6KOM.DB;M6FUK.DB;M7HINCD.DB;"
              "M6KIS.DB;M6JYOMEI.DB;M8PRH.db;M6HAT.db;M8SYA.db");
    EXPECT_EQ(namesOf(core::itemMasterTableDefs()), "M7HIMST.DB;M8HINMEI.DB;M6HINSET.db");
    // 8 work, 2 admin, 14 master and 3 item master tables make 27. A table added to one list only,
    // or to none, upsets this sum.
    EXPECT_EQ(core::allTableDefs().size(), 27u);
}

// Faults that no single layout literal shows: a name used twice, an index on a field that does not
// exist, a key longer than the table, a text without width.
TEST(Schema, EveryLayoutIsWellFormed) {
    // Names are lowered before they are inserted because the lookup ignores case: two tables whose
    // names differ only in case could not both be found.
    std::set<std::string> tableNames;
    for (const db::TableDef* def : core::allTableDefs()) {
        SCOPED_TRACE(def->name);
        std::string lowerTable = def->name;
        for (char& ch : lowerTable) {
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        }
        EXPECT_TRUE(tableNames.insert(lowerTable).second);
        // Created anew for each table, since names such as fMisNo and fCD occur in many of them.
        // Only a repetition within one table is a fault.
        std::set<std::string> fieldNames;
        for (const db::FieldDef& field : def->fields) {
            std::string lower = field.name;
            for (char& ch : lower) {
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            }
            EXPECT_TRUE(fieldNames.insert(lower).second) << field.name;
            if (field.type == db::FieldType::Text) {
                EXPECT_GT(field.size, 0) << field.name;
                // 255 is allowed and is in use, by fPass in the header and fPath in M6hink.DB.
                EXPECT_LE(field.size, 255) << field.name;
            }
        }
        EXPECT_GE(def->keyFieldCount, 0);
        // Equality is permitted: a key may consist of all the fields of its table.
        EXPECT_LE(def->keyFieldCount, int(def->fields.size()));
        // Index names need to be unique only within a table; ix2 exists in both M8TIS.DB and
        // M8HINMEI.DB.
        std::set<std::string> indexNames;
        for (const db::IndexDef& index : def->indexes) {
            EXPECT_TRUE(indexNames.insert(index.name).second) << index.name;
            EXPECT_FALSE(index.fields.empty()) << index.name;
            for (const std::string& name : index.fields) {
                // The names must match exactly, including case, so an index that spells its field
                // differently from the definition fails here.
                EXPECT_TRUE(std::any_of(def->fields.begin(), def->fields.end(),
                                        [&](const db::FieldDef& f) { return f.name == name; }))
                    << index.name << ": " << name;
            }
        }
    }
}

}  // namespace
