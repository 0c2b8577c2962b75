/*
 * Hands the command line to layouteditor::RunEditor and returns its exit code.
 */
#include "layouteditor/tform1.h"

int main(int argc, char* argv[]) {
    return layouteditor::RunEditor(argc, argv);
}
