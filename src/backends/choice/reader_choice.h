#pragma once
// The words that choose who reads the documents, on the command line and in
// the environment: "auto", "publisher" or "built-in".

#include <QString>
#include <optional>

namespace glintmark {

enum class ReaderChoice { Auto, Publisher, BuiltIn };

// "auto", "publisher" or "built-in"; nothing for another text.
std::optional<ReaderChoice> readerChoiceFromText(const QString& text);
// GLINTMARK_BACKEND in the environment (the window's way to choose); Auto when unset.
std::optional<ReaderChoice> readerChoiceFromEnvironment();

} // namespace glintmark
