#pragma once
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// The engine's own record of start-up and fatal problems (engine.log). Every line is
// flushed at once; a log whose file failed to open drops every line silently. Error lines
// are also kept, and copied to a second stream when one is set.
enum LogLevel : int32_t { Info = 0, Warning = 1, Error = 2, Debug = 3 };

class Log {
public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Opens (truncating) the named file, replacing a link of that name by a new file
    // (core/rewrite_file.h); an empty name does nothing.
    void open(const std::string& fileName);
    void setMaxLevel(int32_t level) { maxLevel_ = level; }
    int32_t maxLevel() const { return maxLevel_; }
    bool isOpen() const { return file_ != nullptr; }
    // Writes prefix, text (as data) and a newline, then flushes.
    void write(int32_t level, const std::string& text);

    // Every Error line is also written to stream (the engine gives it stderr), whether or not
    // the file is open; null ends the copy.
    void copyErrorsTo(std::FILE* stream) { errorCopy_ = stream; }
    // The texts of the Error lines written so far, oldest first (for the error screen).
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::FILE* file_ = nullptr;
    int32_t maxLevel_ = 3;
    std::FILE* errorCopy_ = nullptr;
    std::vector<std::string> errors_;
};

// Builds one line with << and writes it when the statement ends.
class LogMessage {
public:
    explicit LogMessage(Log* log, LogLevel level = Info) : log_(log), level_(level) {}
    ~LogMessage() { if (log_) log_->write(level_, text_.str()); }
    template <class T>
    LogMessage& operator<<(const T& value) { text_ << value; return *this; }

private:
    Log* log_;
    LogLevel level_;
    std::ostringstream text_;
};
