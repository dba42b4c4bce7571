// What keeping output.txt current costs: 100,000 short lines printed by a script, each line
// reaching the file within a few milliseconds (a background flush, the engine's way), and
// flushed at the end of every print, against the same script with output.txt flushed only
// when its buffer fills (as before). All run in the same VM, into the same file.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include "bench_harness.h"
#include "core/log.h"

using namespace bench;

namespace {

const char* const kScript = R"(
function PrintLines(count) {
    for (local i = 0; i < count; i++) print("line " + i);
}
)";

constexpr int kLines = 100000;

}  // namespace

int main() {
    // output.txt goes into the current directory: a scratch one.
    char scratch[] = "/tmp/print_bench_XXXXXX";
    if (!mkdtemp(scratch) || chdir(scratch) != 0) Fail("no scratch directory");
    Log log;
    ScriptHost host;
    if (!InitScript(host, &log)) Fail("InitScript");
    HSQUIRRELVM v = host.vm();
    ScriptContext& context = ScriptContext::Of(v);
    context.setOutputCopy(nullptr);  // not onto the terminal that runs the benchmark
    RunScript(v, kScript);
    const Value lines = Integer(v, kLines);
    auto printWith = [&](ScriptContext::OutputFlush flush) {
        return [&context, &v, &lines, flush] {
            context.outputFlush = flush;
            Call(v, "PrintLines", {&lines});
        };
    };
    using Flush = ScriptContext::OutputFlush;
    const Timing soon = TimeAgainstTwin(printWith(Flush::Soon), printWith(Flush::WhenBufferFills));
    const Timing atOnce = TimeAgainstTwin(printWith(Flush::AtOnce), printWith(Flush::WhenBufferFills));

    Table table("print: keeping output.txt current");
    table.add("print, each line in the file within 2 ms", "print, flushed when the buffer fills",
              "lines/s", soon, kLines, kLines);
    table.add("print, flushed at the end of every line", "print, flushed when the buffer fills",
              "lines/s", atOnce, kLines, kLines);
    table.note("the engine's way costs " + std::to_string(soon.engine / soon.twin) +
               " x the time of buffered printing (goal: under 2); a flush per line " +
               std::to_string(atOnce.engine / atOnce.twin) + " x");
    table.print();

    ShutdownScript(host);
    std::system((std::string("rm -rf ") + scratch).c_str());
    return 0;
}
