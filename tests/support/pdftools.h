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

// A text with every blank removed (letter spacing comes out of a PDF as blanks); nothing else is
// changed: the text layer must give back exactly the characters drawn.
inline std::string PlainText(const std::string& utf8) {
    std::string plain;
    for (const char c : utf8) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') {
            plain += c;
        }
    }
    return plain;
}

// The text of the PDF, every blank removed.
inline std::string PdfPlainText(const std::filesystem::path& pdf) {
    const std::string raw = CommandOutput("pdftotext -q " + ShellQuoted(pdf) + " - 2>/dev/null");
    return PlainText(raw);
}

}  // namespace testsupport
