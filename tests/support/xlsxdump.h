#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/support/pdftools.h"

// Reading a saved .xlsx back as a spreadsheet program reads it (openpyxl, through xlsxdump.py).
#ifndef ZOLT_XLSX_PYTHON
#define ZOLT_XLSX_PYTHON "python3"
#endif

namespace testsupport {

// {"sheets": [{"name", "cells": {"A1": {"value", "type", "format", "font", "size", "bold", "h",
// "v", "left", "right", "top", "bottom"}}, "merges", "widths", "heights", "defaultRow", "paper",
// "orientation", "margins", "rowBreaks", "images"}]}; throws when the file cannot be read.
inline QJsonObject DumpXlsx(const std::filesystem::path& xlsx) {
    // The build names the script by its absolute path: __FILE__ may be relative to a compiler
    // cache's base folder.
#ifdef ZOLT_XLSX_DUMPER
    const std::filesystem::path script = ZOLT_XLSX_DUMPER;
#else
    const std::filesystem::path script = std::filesystem::path(__FILE__).parent_path() / "xlsxdump.py";
#endif
    const std::string out = CommandOutput(std::string(ZOLT_XLSX_PYTHON) + " " + ShellQuoted(script) + " " +
                                          ShellQuoted(xlsx) + " 2>&1");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw std::runtime_error("xlsxdump failed: " + out);
    }
    return doc.object();
}

// The header and footer margins (inches) of a sheet, which the dump leaves out.
inline std::pair<double, double> XlsxHeaderFooterMargins(const std::filesystem::path& xlsx, int sheet) {
    const std::string script =
        "import sys, openpyxl; m = openpyxl.load_workbook(sys.argv[1]).worksheets[int(sys.argv[2])]"
        ".page_margins; print(m.header, m.footer)";
    const std::string out = CommandOutput(std::string(ZOLT_XLSX_PYTHON) + " -c '" + script + "' " +
                                          ShellQuoted(xlsx) + " " + std::to_string(sheet) + " 2>&1");
    double header = 0;
    double footer = 0;
    if (std::sscanf(out.c_str(), "%lf %lf", &header, &footer) != 2) {
        throw std::runtime_error("xlsx margins unreadable: " + out);
    }
    return {header, footer};
}

inline QJsonObject XlsxSheet(const QJsonObject& dump, int index) {
    return dump.value("sheets").toArray().at(index).toObject();
}

inline QJsonObject XlsxCell(const QJsonObject& sheet, const char* ref) {
    return sheet.value("cells").toObject().value(ref).toObject();
}

inline std::string Str(const QJsonValue& v) {
    return v.toString().toStdString();
}

}  // namespace testsupport
