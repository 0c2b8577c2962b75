// Writes a report layout file from its text description; the build makes the layouts the program
// ships with it.
//
//   zolrepgen <description> <layout file>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zolrepgen <description> <layout file>\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "zolrepgen: cannot read %s\n", argv[1]);
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), argv[2]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolrepgen: %s: %s\n", argv[1], e.what());
        return 1;
    }
}
