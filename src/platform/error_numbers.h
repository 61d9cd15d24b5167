#pragma once
// Every error number the program raises, by its run-time name: one table
// for the whole program, the Qt-free Windows layer included. Code names
// these, never the bare number.

namespace glintmark {

namespace error_number {
constexpr int invalidProcedureCall = 5;
constexpr int overflow = 6;
constexpr int outOfMemory = 7;
constexpr int subscriptOutOfRange = 9;
constexpr int typeMismatch = 13;
constexpr int fileNotFound = 53;
constexpr int permissionDenied = 70;
constexpr int pathFileAccess = 75;
constexpr int pathNotFound = 76;
constexpr int objectNotSet = 91;
constexpr int invalidFileFormat = 321;
constexpr int invalidPropertyValue = 380;
constexpr int cannotCreateObject = 429;
constexpr int serverUnavailable = 462; // "The remote server machine does not exist or is unavailable"
constexpr int invalidPicture = 481;
constexpr int clipboardBusy = 521;
constexpr int bufferTooSmall = 20476; // the open-files dialog's selection did not fit
} // namespace error_number

} // namespace glintmark
