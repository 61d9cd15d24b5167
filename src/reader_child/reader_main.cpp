// glintmark-reader: reads one Publisher document for the program, in a
// process of its own.
#include "reader_child.h"

int main(int argc, char** argv)
{
    return glintmark::reader::runReaderChild(argc, argv);
}
