/*
 * Builds the RunError values that other code returns through Status or Result when something
 * fails. A number from error_number is paired with the English text the user reads, and the
 * functions that take a path or folder put it into that text. Nothing is kept between calls.
 */
#include "run_error.h"

namespace glintmark::errors {

RunError invalidArgument()
{
    return {error_number::invalidProcedureCall, QStringLiteral("Invalid procedure call or argument")};
}
RunError overflow()
{
    return {error_number::overflow, QStringLiteral("Overflow")};
}
RunError subscriptOutOfRange()
{
    return {error_number::subscriptOutOfRange, QStringLiteral("Subscript out of range")};
}
RunError typeMismatch()
{
    return {error_number::typeMismatch, QStringLiteral("Type mismatch")};
}
RunError fileNotFound(const QString& path)
{
    // The path goes in by a single arg() call, so a "%1" inside the path itself is not replaced
    // again.
    return {error_number::fileNotFound, QStringLiteral("File not found: %1").arg(path)};
}
RunError permissionDenied(const QString& path)
{
    return {error_number::permissionDenied, QStringLiteral("Permission denied: %1").arg(path)};
}
RunError folderInUse(const QString& folder)
{
    // The document reader's isFolder also gives number 75, so the description tells the two cases
    // apart.
    return {error_number::pathFileAccess,
            QStringLiteral("Another run is writing into %1; nothing was written").arg(folder)};
}
RunError pathNotFound(const QString& path)
{
    return {error_number::pathNotFound, QStringLiteral("Path not found: %1").arg(path)};
}
RunError objectNotSet()
{
    return {error_number::objectNotSet, QStringLiteral("Object variable or With block variable not set")};
}
RunError invalidPropertyValue()
{
    return {error_number::invalidPropertyValue, QStringLiteral("Invalid property value")};
}
RunError cannotCreateObject()
{
    return {error_number::cannotCreateObject, QStringLiteral("ActiveX component can't create object")};
}
RunError clipboardBusy()
{
    return {error_number::clipboardBusy, QStringLiteral("Can't open Clipboard")};
}

} // namespace glintmark::errors
