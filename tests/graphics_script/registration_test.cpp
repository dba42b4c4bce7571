// In-process checks of the graphics module's registration and of the push and fetch helpers
// other modules use (PushCanvas, GetCanvas, PushTexture, GetTexture). No window is needed.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <squirrel.h>
#include "graphics/graphics_binding.h"
#include "script/context.h"
#include "script/register.h"

namespace {

// Every test gets its own script machine with the geometry, stream and graphics modules registered
// in the root table, and TearDown requires the stack to be back at the height SetUp recorded. A
// value pushed by a test therefore needs a matching pop: pushSlot and run leave one value behind
// when they succeed, while closureName leaves the stack as it found it. The tests either inspect
// registered slots directly or pass objects between C++ and short scripts, watching the canvas
// reference count to see who owns what.
class GraphicsVm : public testing::Test {
protected:
    void SetUp() override {
        v = OpenScriptVM(1024);
        // The Register functions are called with the root table on top, and it is popped before
        // the height is recorded.
        sq_pushroottable(v);
        RegisterGeometry(v);
        RegisterStreams(v);
        RegisterGraphics(v);
        sq_pop(v, 1);
        top = sq_gettop(v);
    }
    void TearDown() override {
        // Compared before the machine is closed, because the stack goes away with it.
        EXPECT_EQ(sq_gettop(v), top);
        CloseScriptVM(v);
    }

    // Pushes root[name] (or class[name] when a class is on top); false when missing.
    bool pushSlot(const char* name) {
        // With the key pushed, the table or class is at -2. The raw get replaces the key with the
        // value.
        sq_pushstring(v, name, -1);
        return SQ_SUCCEEDED(sq_rawget(v, -2));
    }
    // The debug name of the native closure on top of the stack ("" for anything else).
    std::string closureName() {
        if (sq_gettype(v, -1) != OT_NATIVECLOSURE || SQ_FAILED(sq_getclosurename(v, -1))) return "";
        const SQChar* text = nullptr;
        sq_getstring(v, -1, &text);
        // Copied before the pop, since the characters belong to a string of the machine. A closure
        // without a name leaves text null and gives "".
        std::string name = text ? text : "";
        sq_pop(v, 1);
        return name;
    }
    // Runs a statement list and leaves the value of its return on the stack.
    void run(const char* source) {
        ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, source, SQInteger(std::strlen(source)), "test", SQTrue)));
        // The root table is the script's "this", the one argument counted in sq_call.
        sq_pushroottable(v);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
        // The call leaves the compiled closure below its result; removing it leaves only the
        // result.
        sq_remove(v, -2);
    }

    HSQUIRRELVM v = nullptr;
    SQInteger top = 0;
};

TEST_F(GraphicsVm, EveryGlobalFunctionCarriesItsOwnNameAsDebugName) {
    const char* const kFunctions[] = {
        "CreateColor", "UnpackRed", "UnpackGreen", "UnpackBlue", "UnpackAlpha",
        "GetSupportedVideoModes", "OpenWindow", "IsWindowOpen", "GetWindowWidth",
        "GetWindowHeight", "IsWindowFullscreen", "SetWindowFullscreen", "GetWindowTitle",
        "SetWindowTitle", "SetWindowIcon", "ShowFrame", "GetFrameScissor", "SetFrameScissor",
        "CloneFrame", "DrawPoint", "DrawLine", "DrawTriangle", "DrawTexturedTriangle", "DrawRect",
        "DrawImage", "DrawSubImage", "DrawImageQuad", "DrawSubImageQuad"};
    sq_pushroottable(v);
    for (const char* name : kFunctions) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(pushSlot(name));
        // Comparing each slot with its own name catches a function that was registered under
        // another one's debug name.
        EXPECT_EQ(closureName(), name);
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
}

TEST_F(GraphicsVm, ColourConstantsAreRootIntegers) {
    // Script integers are signed, so a colour with red at 128 or more is negative: RED is
    // 0xFF0000FF, which reads as -16776961.
    const struct {
        const char* name;
        SQInteger value;
    } kConstants[] = {{"BLACK", 255},       {"WHITE", -1},       {"RED", -16776961},
                      {"GREEN", 16711935},  {"BLUE", 65535},     {"YELLOW", -65281}};
    sq_pushroottable(v);
    for (const auto& c : kConstants) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pushSlot(c.name));
        SQInteger value = 0;
        EXPECT_EQ(sq_gettype(v, -1), OT_INTEGER);
        sq_getinteger(v, -1, &value);
        EXPECT_EQ(value, c.value);
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
}

TEST_F(GraphicsVm, ClassesCarryTheirTagsAndDottedDebugNames) {
    const struct {
        const char* name;
        uintptr_t tag;
        std::vector<const char*> members;  // meta-methods are not ordinary slots
    } kClasses[] = {
        {"Canvas", 200, {"constructor", "save", "saveToStream", "getPixels", "cloneSection",
                         "getPixel", "setPixel", "getPixelByIndex", "setPixelByIndex", "resize",
                         "fill", "flipHorizontally", "flipVertically", "Load", "LoadFromStream",
                         "_dump", "_load"}},
        {"Texture", 400, {"constructor", "updatePixels", "createCanvas", "Load", "LoadFromStream",
                          "_dump", "_load"}},
    };
    sq_pushroottable(v);
    for (const auto& cls : kClasses) {
        SCOPED_TRACE(cls.name);
        ASSERT_TRUE(pushSlot(cls.name));
        ASSERT_EQ(sq_gettype(v, -1), OT_CLASS);
        SQUserPointer tag = nullptr;
        sq_gettypetag(v, -1, &tag);
        // The tag is a small number stored in a pointer, so it is compared as an integer and not
        // followed.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tag), cls.tag);
        for (const char* member : cls.members) {
            SCOPED_TRACE(member);
            // The class is on top of the stack here, so this looks in the class and not in the
            // root table.
            ASSERT_TRUE(pushSlot(member));
            EXPECT_EQ(closureName(), std::string(cls.name) + "." + member);
            sq_pop(v, 1);
        }
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
}

TEST_F(GraphicsVm, PushCanvasSharesTheCanvasWithItsInstance) {
    // release() hands the reference to this test, which gives it back with unref() at the end. The
    // instance adds the second one.
    Canvas* canvas = NewCanvas(3, 2).release();
    PushCanvas(v, canvas);
    EXPECT_EQ(canvas->refCount(), 2);
    EXPECT_EQ(GetCanvas(v, -1), canvas);
    EXPECT_EQ(GetTexture(v, -1), nullptr);
    // The script sees the same canvas.
    sq_pushroottable(v);
    sq_pushstring(v, "pushed", -1);
    // The stack holds the instance, the root table and the key, so -3 is the instance. After this
    // push, -3 is the root table, which is where sq_newslot stores the pair.
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 2);
    // Written after the push, so the script can see it only if the instance shares this canvas and
    // has no copy.
    canvas->setPixel(2, 1, 0x12345678u);
    run("return pushed.width * 100 + pushed.height + (pushed.getPixel(2, 1) == 0x12345678 ? 1000 : 0)");
    SQInteger result = 0;
    sq_getinteger(v, -1, &result);
    // 3 * 100 + 2, plus 1000 for the matching pixel.
    EXPECT_EQ(result, 1302);
    sq_pop(v, 1);
    // Dropping the instance gives its reference back.
    run("delete ::pushed; return null");
    sq_pop(v, 1);
    EXPECT_EQ(canvas->refCount(), 1);
    canvas->unref();
}

TEST_F(GraphicsVm, GetCanvasIsNullForAnythingButACanvasWithData) {
    // instance() makes an object without running the constructor, so entries 3 and 6 have the
    // right class but no native data behind them. The array stays on the stack until the loop is
    // done.
    run("return [5, \"text\", Rect(0, 0, 1, 1), Canvas.instance(), Blob(4), Canvas(1, 1), Texture.instance()]");
    const struct {
        SQInteger index;
        bool isCanvas;
    } kCases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {5, true}, {6, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        sq_pushinteger(v, c.index);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
        Canvas* canvas = GetCanvas(v, -1);
        EXPECT_EQ(canvas != nullptr, c.isCanvas);
        if (canvas) {
            // GetCanvas lends its pointer without adding a reference, so there is nothing to unref
            // here.
            EXPECT_EQ(canvas->refCount(), 1);  // the instance is the only owner
        }
        EXPECT_EQ(GetTexture(v, -1), nullptr);
        sq_pop(v, 1);
    }
    sq_pop(v, 1);
}

}  // namespace
