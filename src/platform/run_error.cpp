#include "run_error.h"

namespace glintmark::errors {

RunError invalidArgument() { return {5, QStringLiteral("Invalid procedure call or argument")}; }
RunError overflow() { return {6, QStringLiteral("Overflow")}; }
RunError subscriptOutOfRange() { return {9, QStringLiteral("Subscript out of range")}; }
RunError typeMismatch() { return {13, QStringLiteral("Type mismatch")}; }
RunError fileNotFound(const QString& path)
{
    return {53, QStringLiteral("File not found: %1").arg(path)};
}
RunError permissionDenied(const QString& path)
{
    return {70, QStringLiteral("Permission denied: %1").arg(path)};
}
RunError pathNotFound(const QString& path)
{
    return {76, QStringLiteral("Path not found: %1").arg(path)};
}
RunError objectNotSet() { return {91, QStringLiteral("Object variable or With block variable not set")}; }
RunError invalidPropertyValue() { return {380, QStringLiteral("Invalid property value")}; }
RunError cannotCreateObject() { return {429, QStringLiteral("ActiveX component can't create object")}; }
RunError clipboardBusy() { return {521, QStringLiteral("Can't open Clipboard")}; }

} // namespace glintmark::errors
