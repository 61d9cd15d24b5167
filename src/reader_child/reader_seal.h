#pragma once
// Once a reader has started, it can read files and draw pictures, and do
// nothing else: a document that took the reader over can open no file for
// writing, make no socket, start no program and signal no other process.

namespace glintmark::reader {

enum class Seal {
    Sealed,     // the filter is in place
    Unavailable // this build or system has none (Windows, no seccomp, a sanitizer build)
};

// Puts the reader under its filter (with no new privileges, for good).
// Called once, after the reader has set itself up.
Seal sealReader();
// What sealReader did, once it was called; whether the kernel closed the
// file system to the reader's writes too (Landlock).
Seal readerSeal();
bool readerLandlocked();

} // namespace glintmark::reader
