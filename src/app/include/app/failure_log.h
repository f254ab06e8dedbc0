#pragma once
#include <exception>

namespace velmora::app {

// Writes the library's own text of a failure (libcurl's, the file system's) to the log: the user
// reads the failure's sentence, a developer reading the log needs the cause. Failures without
// such a text are not logged.
void logFailureDetail(const std::exception& error);

}  // namespace velmora::app
