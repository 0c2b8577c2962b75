#pragma once

#include <stdio.h>

#include <QString>
#include <array>
#include <filesystem>
#include <string>

// Reading a written PDF back as a user's tools see it (poppler's pdfinfo and pdftotext).
namespace testsupport {

// Everything the command writes to its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        out.append(buf.data(), n);
    }
    ::pclose(pipe);
    return out;
}

inline std::string ShellQuoted(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The value of one "Name: value" line of pdfinfo; empty when there is none.
inline std::string PdfInfoValue(const std::filesystem::path& pdf, const std::string& name) {
    const std::string info = CommandOutput("pdfinfo " + ShellQuoted(pdf) + " 2>/dev/null");
    const std::size_t at = info.find(name + ":");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t begin = at + name.size() + 1;
    const std::size_t end = info.find('\n', begin);
    while (begin < end && info[begin] == ' ') {
        ++begin;
    }
    return info.substr(begin, end - begin);
}

// A text after NFKC, every blank removed.
inline std::string PlainText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                       .normalized(QString::NormalizationForm_KC);
    QString plain;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            plain += c;
        }
    }
    return plain.toStdString();
}

// The text of the PDF after NFKC, every blank removed: the PDF fonts give some ideographs as
// their radicals (見 as ⾒) and letter spacing comes out as blanks.
inline std::string PdfPlainText(const std::filesystem::path& pdf) {
    const std::string raw = CommandOutput("pdftotext -q " + ShellQuoted(pdf) + " - 2>/dev/null");
    return PlainText(raw);
}

}  // namespace testsupport
