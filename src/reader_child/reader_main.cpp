// glintmark-reader: reads Publisher documents for the program, one after
// another, in a process of its own.
#include "reader_process.h"

int main(int argc, char** argv)
{
    return glintmark::reader::runReaderChild(argc, argv);
}
