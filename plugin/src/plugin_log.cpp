/*
 * Builds complete log lines itself and uses spdlog only to deliver them to standard output and a
 * rotating file. writef() expands the printf arguments and passes the text to write(), which opens
 * the log if needed, has formatLine() add the prefix and hands the result to the shared logger.
 * The logger is set once under g_once, and write() goes through init() first, so it reads the
 * pointer without a lock of its own.
 */
#include "plugin_log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbra_log {
namespace {

std::once_flag g_once;
// Never destroyed: threads of the libraries may still log while the process exits.
std::shared_ptr<spdlog::logger>& g_logger = *new std::shared_ptr<spdlog::logger>;

// Translates explicitly because the two scales run in opposite directions: here 0 is the most
// severe, while spdlog's values rise with severity.
spdlog::level::level_enum toSpdlog(int level) {
  switch (level) {
    case kAssert: return spdlog::level::critical;
    case kError: return spdlog::level::err;
    case kWarn: return spdlog::level::warn;
    case kInfo: return spdlog::level::info;
    case kDebug: return spdlog::level::debug;
    default: return spdlog::level::trace;
  }
}

void openLog() {
  // Lines must reach a console or pipe at once, also when the process dies.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::vector<spdlog::sink_ptr> sinks;
  sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  try {
    // The current file plus nine rotated ones.
    sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(kFileName, kMaxFileSize, kFilesKept - 1));
  } catch (const std::exception& e) {
    // A file that cannot be opened is reported on stderr, and the logger is still built with the
    // standard output sink alone.
    std::fprintf(stderr, "plug-in log: cannot open %s: %s\n", kFileName, e.what());
  }
  auto logger = std::make_shared<spdlog::logger>("nimbra_p2p", sinks.begin(), sinks.end());
  // Only the message is printed, since formatLine() has already put level, tag and time into it.
  logger->set_pattern("%v");
  logger->set_level(spdlog::level::trace);
  // Trace is spdlog's lowest level, so nothing is filtered out and each line is flushed as it is
  // written.
  logger->flush_on(spdlog::level::trace);
  g_logger = std::move(logger);
}

}  // namespace

void init() { std::call_once(g_once, openLog); }

// Warning "lost" with tag "net" becomes "W/net [time] lost"; at debug level it is "D/net [time P12
// T3f] (a.cpp:7) lost".
std::string formatLine(int level, const char* tag, const char* file, const char* function, int line,
                       const std::string& text) {
  static const char kLevelChar[] = {'A', 'E', 'W', 'I', 'D', 'V'};
  // Must come before the table lookup below, which has entries for 0 to 5 only.
  if (level < kAssert || level > kVerbose) level = kVerbose;

  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Keeps just the part below one second: 1234567 ms gives 567.
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char time_text[96];
  std::snprintf(time_text, sizeof time_text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));

  std::string out;
  out += kLevelChar[level];
  out += '/';
  out += tag ? tag : "NO_TAG";
  out += " [";
  out += time_text;
  // Error, warning and info carry level, tag and time only; assert carries every field, debug and
  // verbose every field but the function name.
  bool process_info = level == kAssert || level >= kDebug;
  if (process_info) {
    char ids[64];
    std::snprintf(ids, sizeof ids, " P%ld T%zx", static_cast<long>(getpid()),
                  std::hash<std::thread::id>{}(std::this_thread::get_id()));
    out += ids;
  }
  out += ']';
  if (process_info) {
    out += " (";
    out += file ? std::filesystem::path(file).filename().string() : "?";
    out += ':';
    out += std::to_string(line);
    if (level == kAssert && function) {
      out += ' ';
      out += function;
    }
    out += ')';
  }
  out += ' ';
  out += text;
  return out;
}

void write(int level, const char* tag, const char* file, const char* function, int line, const std::string& text) {
  init();
  // The line goes in as an argument to "{}", so braces in the text are not parsed as placeholders.
  g_logger->log(toSpdlog(level), "{}", formatLine(level, tag, file, function, line, text));
}

void writef(int level, const char* tag, const char* file, const char* function, int line, const char* format, ...) {
  char stack_buffer[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy.
  va_copy(copy, args);
  int needed = std::vsnprintf(stack_buffer, sizeof stack_buffer, format, args);
  va_end(args);
  std::string text;
  if (needed < 0) {
    // On a formatting error the raw format string is logged, so the message is not lost.
    text = format;
  } else if (static_cast<size_t>(needed) < sizeof stack_buffer) {
    text.assign(stack_buffer, static_cast<size_t>(needed));
  } else {
    // A 600-character text does not fit the 512-byte buffer: the string grows to 601 for the
    // terminating null, then shrinks to 600. A text of exactly 512 also comes here.
    text.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, copy);
    text.resize(static_cast<size_t>(needed));
  }
  va_end(copy);
  write(level, tag, file, function, line, text);
}

}  // namespace nimbra_log
