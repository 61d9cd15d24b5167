// Appended inside the engine's module: the page's worker puts each document
// into the engine's files and takes its pictures from them.
Module['FS'] = FS;
