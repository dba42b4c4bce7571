/*
 * Calls the given function inside handlers that turn an exception into one error line, then
 * returns normally.
 */
#include "core/guarded_run.h"

#include <exception>

void RunGuarded(Log* log, const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        const char* text = e.what();
        LogMessage(log, Error) << "Exception caught: " << (text && *text ? text : "N/A");
    } catch (...) {
        LogMessage(log, Error) << "Unknown exception caught";
    }
}
