// The plug-in's log: "r_log_file.log" in the working directory (rotated at 1 MiB, ten files kept)
// and standard output. Levels: 0 assert, 1 error, 2 warning, 3 info, 4 debug, 5 verbose.
#pragma once

#include <string>

namespace nimbra_log {

enum Level : int { kAssert = 0, kError = 1, kWarn = 2, kInfo = 3, kDebug = 4, kVerbose = 5 };

inline constexpr const char* kFileName = "r_log_file.log";
inline constexpr size_t kMaxFileSize = 1024 * 1024;
inline constexpr size_t kFilesKept = 10;

// Opens the log once per process; later calls do nothing. Writing opens it too.
void init();

// Writes one line; text is written as it stands. A level outside 0..5 is written as verbose.
void write(int level, const char* tag, const char* file, const char* function, int line, const std::string& text);

// printf-style; the text is formatted here, before it reaches the logging kit.
void writef(int level, const char* tag, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// The line as it goes to the file and standard output (without the line end).
std::string formatLine(int level, const char* tag, const char* file, const char* function, int line,
                       const std::string& text);

}  // namespace nimbra_log

#define NLOG_A(tag, ...) ::nimbra_log::writef(::nimbra_log::kAssert, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define NLOG_E(tag, ...) ::nimbra_log::writef(::nimbra_log::kError, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define NLOG_W(tag, ...) ::nimbra_log::writef(::nimbra_log::kWarn, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define NLOG_I(tag, ...) ::nimbra_log::writef(::nimbra_log::kInfo, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define NLOG_D(tag, ...) ::nimbra_log::writef(::nimbra_log::kDebug, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define NLOG_V(tag, ...) ::nimbra_log::writef(::nimbra_log::kVerbose, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)
