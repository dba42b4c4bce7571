// nutc: compiles a Squirrel source file into the engine's precompiled form (.nutc), one
// script function in the engine's object format, loadable wherever the engine loads scripts
// (the main script, RequireScript, EvaluateScript).
//
//   nutc [--name SOURCE_NAME] INPUT.nut [OUTPUT.nutc]
//
// OUTPUT defaults to INPUT with its extension replaced by ".nutc". SOURCE_NAME (default:
// INPUT as given) is the script name that error messages and call stacks will show; give
// the virtual path the engine would use, for example --name /data/lib/options.nut.
// Exits with 1 after a compile error (printed like the engine's log line) or an I/O error.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <squirrel.h>

#include "io/file.h"
#include "script/context.h"
#include "script/object_format.h"

namespace {

std::string g_compileError;

void OnCompileError(HSQUIRRELVM, const SQChar* description, const SQChar* source, SQInteger line,
                    SQInteger column) {
    std::ostringstream text;
    text << "Compile error in '" << (source ? source : "") << "' line " << line << " (" << column
         << "): " << (description ? description : "");
    g_compileError = text.str();
}

int Usage() {
    std::fprintf(stderr, "usage: nutc [--name SOURCE_NAME] INPUT.nut [OUTPUT.nutc]\n");
    return 2;
}

std::string DefaultOutput(const std::string& input) {
    size_t slash = input.find_last_of('/');
    size_t dot = input.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return input + ".nutc";
    return input.substr(0, dot) + ".nutc";
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    std::string name;
    if (i + 1 < argc && std::string(argv[i]) == "--name") {
        name = argv[i + 1];
        i += 2;
    }
    if (argc - i < 1 || argc - i > 2) return Usage();
    const std::string input = argv[i];
    const std::string output = argc - i == 2 ? argv[i + 1] : DefaultOutput(input);
    if (name.empty()) name = input;

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "nutc: cannot read %s\n", input.c_str());
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    const std::string text = source.str();

    HSQUIRRELVM v = OpenScriptVM(1024);
    sq_setcompilererrorhandler(v, OnCompileError);
    int status = 0;
    if (SQ_FAILED(sq_compilebuffer(v, text.data(), static_cast<SQInteger>(text.size()), name.c_str(),
                                   SQTrue))) {
        std::fprintf(stderr, "%s\n", g_compileError.c_str());
        status = 1;
    } else {
        Ref<File> file = Ref<File>::adopt(new File);
        if (!file->open(File::OUT, output) || !WriteObject(v, -1, file.get()) || !file->flush()) {
            std::fprintf(stderr, "nutc: cannot write %s\n", output.c_str());
            status = 1;
        }
    }
    CloseScriptVM(v);
    return status;
}
