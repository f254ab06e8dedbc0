#pragma once
#include <exception>
#include <string>

namespace velmora::app {

// Writes the library's own text of a failure (libcurl's, the file system's) to the log: the user
// reads the failure's sentence, a developer reading the log needs the cause. Failures without
// such a text are not logged.
void logFailureDetail(const std::exception& error);

// The sentence a user reads of a failed write: a full disk says so and that nothing was changed
// (the library's own text names a hidden temporary file); any other failure keeps its sentence.
std::string failureSentence(const std::exception& error);

// What a user reads when a setting could not be written to the preferences file.
std::string settingNotSavedSentence(const std::exception& error);

// Whether the failure is a full disk (or a used-up quota).
bool isDiskFull(const std::exception& error);

}  // namespace velmora::app
