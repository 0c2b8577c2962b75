/*
 * Turns a table's definition into what the table layer works from: column and index descriptions,
 * a hash table for finding columns by name, and ready-made insert and CREATE statements. A
 * definition can also be written as tab-separated text and read back, and reading ends with the
 * same validation that checks names, keys and indexes. Building the information relies on that
 * validation, because index fields are resolved to column numbers without another check. Whatever
 * differs between the embedded engine and a server is asked of a TableSql object, to which the
 * result keeps a pointer.
 */
#include "platform/db/tableinfo.h"

#include <sstream>

#include "platform/db/errors.h"
#include "platform/text/ascii.h"

namespace db {
namespace {

// These words are written into the serialized definition and matched exactly on reading, so
// changing one makes text stored with the old word unreadable.
const char* typeName(FieldType t) {
    switch (t) {
        case FieldType::Text:
            return "Text";
        case FieldType::Int16:
            return "Int16";
        case FieldType::Int32:
            return "Int32";
        case FieldType::Float:
            return "Float";
        case FieldType::Money:
            return "Money";
        case FieldType::Logical:
            return "Logical";
        case FieldType::Date:
            return "Date";
        case FieldType::Time:
            return "Time";
        case FieldType::Timestamp:
            return "Timestamp";
        case FieldType::Memo:
            return "Memo";
        case FieldType::Binary:
            return "Binary";
        case FieldType::AutoInc:
            return "AutoInc";
    }
    return "Text";
}

// Tries every enumerator from 0 up to AutoInc, which therefore has to stay the last one in
// FieldType. Leaves t untouched when nothing matches.
bool typeFromName(std::string_view s, FieldType& t) {
    for (int i = 0; i <= static_cast<int>(FieldType::AutoInc); ++i) {
        auto candidate = static_cast<FieldType>(i);
        if (s == typeName(candidate)) {
            t = candidate;
            return true;
        }
    }
    return false;
}

// Collapses the field categories to four storage letters: logicals share 'i' with the integers,
// and dates and times share 'f' with the floats because they are day counts with fractions.
char storageKind(FieldType t) {
    switch (categoryOf(t)) {
        case FieldCategory::Text:
            return 't';
        case FieldCategory::Binary:
            return 'b';
        case FieldCategory::Integer:
        case FieldCategory::Logical:
            return 'i';
        case FieldCategory::Float:
        case FieldCategory::DateTime:
            return 'f';
    }
    return 't';
}

// Empty parts are kept, so n separators give n + 1 parts: "a\t\tb" yields "a", "" and "b". Text
// ending in a newline thus yields an empty last line, which deserialize() skips.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t p = s.find(sep, start);
        parts.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos)
            break;
        start = p + 1;
    }
    return parts;
}

}  // namespace

// Checks a name and returns it in double quotes for use in SQL. Since a name containing a quote is
// refused, nothing inside needs escaping. '$' is refused because it joins table and index name in
// an index's SQL name. `what` only names the kind of object in the error message.
std::string quoteName(std::string_view name, std::string_view what) {
    bool ok = !name.empty() && name.size() <= 128;
    // The cast matters where char is signed: bytes of 0x80 and above, as in Japanese names, would
    // otherwise be negative and count as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"' || c == '$')
            ok = false;
    std::string low = text::lowerAscii(name);
    if (low.starts_with("sqlite_") || low.starts_with("zolt_"))
        ok = false;
    if (!ok)
        throw Error(std::string(what) + "の名前が不正です: \"" + std::string(name) + "\"");
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    quoted += name;
    quoted += '"';
    return quoted;
}

// FNV-1a over the lower-cased bytes, so spellings that differ only in case start probing at the
// same bucket. The folding has to agree with the equalsNoCase() used by findColumn().
std::size_t foldedHash(std::string_view s) {
    std::size_t h = 14695981039346656037ull;
    for (const char c : s) {
        h = (h ^ static_cast<unsigned char>(text::lowerAscii(c))) * 1099511628211ull;
    }
    return h;
}

// Field names are looked up on every access by name, so without building a lower-case copy.
int TableInfo::findColumn(std::string_view name) const {
    // Linear probing over a power-of-two table, which lets the mask replace a modulo. A bucket
    // holds the column number plus one, and 0 means empty; makeTableInfo() leaves at least half
    // the buckets empty, so a search for an unknown name ends.
    std::size_t mask = buckets.size() - 1;
    for (std::size_t i = foldedHash(name) & mask;; i = (i + 1) & mask) {
        int slot = buckets[i];
        if (slot == 0)
            return -1;
        if (text::equalsNoCase(columns[static_cast<std::size_t>(slot - 1)].name, name))
            return slot - 1;
    }
}

// The empty name selects the primary key, which makeTableInfo() puts at position 0 even for a
// table without key fields. Named indexes are therefore searched from 1, and null means there is
// no such index.
const IndexInfo* TableInfo::findIndex(std::string_view name) const {
    if (name.empty())
        return &indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i)
        if (text::equalsNoCase(indexes[i].name, name))
            return &indexes[i];
    return nullptr;
}

void validate(const TableDef& def) {
    quoteName(def.name, "テーブル");
    if (def.fields.empty())
        throw Error(def.name + ": フィールドがありません");
    // Keyed by lower-case name, because columns are later found without regard to case and two
    // names differing only in case would be indistinguishable.
    std::unordered_map<std::string, int> seen;
    for (const FieldDef& f : def.fields) {
        quoteName(f.name, "フィールド");
        if (!seen.emplace(text::lowerAscii(f.name), 0).second)
            throw Error(def.name + ": フィールド名が重複しています: " + f.name);
        if (f.type == FieldType::Text && f.size <= 0)
            throw Error(def.name + ": テキストフィールドの長さがありません: " + f.name);
    }
    if (def.keyFieldCount < 0 || def.keyFieldCount > static_cast<int>(def.fields.size()))
        throw Error(def.name + ": 主キーのフィールド数が不正です");
    std::unordered_map<std::string, int> indexNames;
    for (const IndexDef& ix : def.indexes) {
        // This also refuses an empty index name, which findIndex() reserves for the primary key.
        quoteName(ix.name, "インデックス");
        if (!indexNames.emplace(text::lowerAscii(ix.name), 0).second)
            throw Error(def.name + ": インデックス名が重複しています: " + ix.name);
        if (ix.fields.empty())
            throw Error(def.name + ": インデックスにフィールドがありません: " + ix.name);
        for (const std::string& f : ix.fields)
            if (!seen.contains(text::lowerAscii(f)))
                throw Error(def.name + ": インデックス " + ix.name + " のフィールドがありません: " + f);
    }
}

std::string serialize(const TableDef& def) {
    std::ostringstream out;
    out << "T\t" << def.name << '\t' << def.keyFieldCount << '\n';
    for (const FieldDef& f : def.fields)
        out << "F\t" << f.name << '\t' << typeName(f.type) << '\t' << f.size << '\n';
    for (const IndexDef& ix : def.indexes) {
        out << "I\t" << ix.name << '\t' << ix.unique << '\t' << ix.caseInsensitive << '\t' << ix.descending;
        for (const std::string& f : ix.fields)
            out << '\t' << f;
        out << '\n';
    }
    return out.str();
}

TableDef deserialize(std::string_view text) {
    TableDef def;
    bool header = false;
    // Failures inside, including a number std::stoi cannot read, end as one error about a damaged
    // definition. It carries the table name if the T line had been read by then, else an empty
    // one.
    try {
        for (const std::string& line : split(text, '\n')) {
            if (line.empty())
                continue;
            std::vector<std::string> p = split(line, '\t');
            if (p[0] == "T" && p.size() == 3) {
                def.name = p[1];
                def.keyFieldCount = std::stoi(p[2]);
                header = true;
            } else if (p[0] == "F" && p.size() == 4) {
                FieldDef f;
                f.name = p[1];
                if (!typeFromName(p[2], f.type))
                    throw Error("type");
                f.size = std::stoi(p[3]);
                def.fields.push_back(std::move(f));
            } else if (p[0] == "I" && p.size() >= 6) {
                IndexDef ix;
                ix.name = p[1];
                ix.unique = p[2] == "1";
                ix.caseInsensitive = p[3] == "1";
                ix.descending = p[4] == "1";
                ix.fields.assign(p.begin() + 5, p.end());
                def.indexes.push_back(std::move(ix));
            } else {
                throw Error("line");
            }
        }
        if (!header)
            throw Error("header");
        validate(def);
    } catch (const std::exception&) {
        throw Error("テーブル定義が壊れています: " + def.name);
    }
    return def;
}

std::shared_ptr<const TableInfo> makeTableInfo(const TableDef& def, bool server) {
    return makeTableInfo(def, server ? serverTableSql() : embeddedTableSql());
}

// Expects a definition that validate() accepts. Only the address of `sql` is stored, so that
// object must outlive the returned information.
std::shared_ptr<const TableInfo> makeTableInfo(const TableDef& def, const TableSql& sql) {
    auto info = std::make_shared<TableInfo>();
    info->def = def;
    info->sql = &sql;
    info->server = sql.server();
    info->quoted = quoteName(def.name, "テーブル");
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        ColumnInfo c;
        c.name = f.name;
        c.quoted = quoteName(f.name, "フィールド");
        c.type = f.type;
        c.size = f.size;
        c.kind = storageKind(f.type);
        info->columns.push_back(std::move(c));
    }
    std::string cols, params;
    for (std::size_t i = 0; i < info->columns.size(); ++i) {
        cols += (i ? ", " : "") + info->columns[i].quoted;
        // Parameters are numbered from 1 in column order: two columns A and B give (?1, ?2), so
        // column i is bound as parameter i + 1.
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    info->insertSql = "INSERT INTO " + info->quoted + "(" + cols + ") VALUES(" + params + ")";
    // Must be built before the usual tail is appended to insertSql below, since both statements
    // start from the same bare insert.
    if (const std::string alone = sql.insertAloneTail(); !alone.empty())
        info->insertAloneSql = info->insertSql + alone;
    info->insertSql += sql.insertTail();
    // The smallest power of two, from 8 up, that is at least twice the column count: 4 columns get
    // 8 buckets, 5 get 16.
    std::size_t size = 8;
    while (size < info->columns.size() * 2)
        size *= 2;
    info->buckets.assign(size, 0);
    for (std::size_t i = 0; i < info->columns.size(); ++i) {
        std::size_t b = foldedHash(info->columns[i].name) & (size - 1);
        while (info->buckets[b] != 0)
            b = (b + 1) & (size - 1);
        info->buckets[b] = static_cast<int>(i) + 1;
    }
    auto addIndex = [&](const std::string& name, const std::vector<int>& cols, bool unique, bool primary,
                        bool ci, bool desc) {
        IndexInfo ix;
        ix.name = name;
        ix.quoted = "\"" + def.name + "$" + name + "\"";
        ix.cols = cols;
        ix.unique = unique;
        ix.primary = primary;
        ix.caseInsensitive = ci;
        ix.descending = desc;
        // Only text columns ask the engine for an ordering expression and key function; the others
        // are indexed by their plain quoted name with an empty function. Both lists stay parallel
        // to cols.
        for (int c : cols) {
            const ColumnInfo& col = info->columns[static_cast<std::size_t>(c)];
            std::string e = col.quoted;
            std::string fn;
            if (col.kind == 't')
                sql.textOrder(col.quoted, ci, e, fn);
            ix.colExpr.push_back(std::move(e));
            ix.keyFn.push_back(std::move(fn));
        }
        info->indexes.push_back(std::move(ix));
    };
    std::vector<int> pk;
    for (int i = 0; i < def.keyFieldCount; ++i)
        pk.push_back(i);
    // Added first and unconditionally, so that indexes[0] exists. Without key fields it has no
    // columns and is not unique, and createStatements() skips it.
    addIndex("", pk, def.keyFieldCount > 0, true, false, false);
    for (const IndexDef& ix : def.indexes) {
        std::vector<int> cols;
        for (const std::string& f : ix.fields)
            cols.push_back(info->findColumn(f));
        addIndex(ix.name, cols, ix.unique, false, ix.caseInsensitive, ix.descending);
    }
    return info;
}

// The statements are meant to run in the order returned: the table, its indexes, then whatever the
// engine adds. A descending index marks each of its columns DESC.
std::vector<std::string> createStatements(const TableInfo& info) {
    const TableSql& engine = *info.sql;
    std::vector<std::string> sql;
    std::string t = "CREATE TABLE " + info.quoted + "(";
    for (std::size_t i = 0; i < info.columns.size(); ++i)
        t += (i ? ", " : "") + info.columns[i].quoted + " " + engine.columnType(info.columns[i]);
    t += engine.rowIdentity() + ")";
    sql.push_back(std::move(t));
    for (const IndexInfo& ix : info.indexes) {
        if (ix.cols.empty())
            continue;
        std::string s = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + ix.quoted +
                        " ON " + info.quoted + "(";
        for (std::size_t i = 0; i < ix.colExpr.size(); ++i)
            s += (i ? ", " : "") + ix.colExpr[i] + (ix.descending ? " DESC" : "") +
                 engine.indexColumnTail(ix.descending);
        s += engine.indexTail(ix.unique) + ")";
        sql.push_back(std::move(s));
    }
    for (std::string& s : engine.afterCreate(info))
        sql.push_back(std::move(s));
    return sql;
}

}  // namespace db
