/*
 * Keeps the list of opened SDL joysticks and answers button, axis, hat, gamepad and force-feedback
 * requests for them by list position. OpenJoysticks fills the list and then has OpenGamepads
 * attach game controllers, which can be called again later for devices that gain a mapping. The
 * button, axis, hat and force functions look their entry up through Find on each call, so an
 * unlisted number gives a neutral answer instead of reaching SDL. CloseJoysticks empties the list,
 * after which pointers obtained from FindGamepad are dangling.
 */
#include <vector>

#include <SDL.h>

#include "core/log.h"
#include "core/unique_handle.h"
#include "input/codes.h"
#include "input/force_effect.h"
#include "input/input.h"
#include "input/joystick_list.h"

namespace {

using JoystickPtr = UniqueHandle<SDL_Joystick, SDL_JoystickClose>;
using HapticPtr = UniqueHandle<SDL_Haptic, SDL_HapticClose>;
using GamepadPtr = UniqueHandle<SDL_GameController, SDL_GameControllerClose>;

// The handles are closed in reverse order: the game controller and the haptic device
// before the joystick they were opened on.
struct JoystickEntry {
    JoystickPtr joystick;
    HapticPtr haptic;  // null when the device has no force feedback
    // Stays with the device while it is connected, unlike the device index, which can shift when
    // another one is plugged in or removed.
    SDL_JoystickID instance;
    GamepadPtr gamepad = {};  // null until the device has a mapping
};

// Entries are appended by OpenJoysticks and removed only all together by CloseJoysticks, so a
// position keeps naming the same device in between.
std::vector<JoystickEntry> joysticks;

const JoystickEntry* Find(int32_t joy) {
    if (joy < 0 || static_cast<size_t>(joy) >= joysticks.size()) return nullptr;
    return &joysticks[static_cast<size_t>(joy)];
}

// Null both for an unlisted number and for a joystick without force feedback; the force functions
// treat the two alike.
SDL_Haptic* FindHaptic(int32_t joy) {
    const JoystickEntry* entry = Find(joy);
    return entry ? entry->haptic.get() : nullptr;
}

// Axis positions are read as percentages; in single precision this constant is slightly
// above 327.67, so full deflection reads -100 and 99.
constexpr float kAxisPerPercent = 327.67f;

}  // namespace

// Appends to the list without emptying it, so opening again needs CloseJoysticks first, or devices
// would be listed twice.
bool OpenJoysticks(Log* log) {
    const int count = SDL_NumJoysticks();
    // SDL reports an error as a negative count, which must not reach the conversion to size_t.
    joysticks.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) {
        JoystickPtr joystick(SDL_JoystickOpen(i));
        if (!joystick) {
            const char* name = SDL_JoystickNameForIndex(i);
            LogMessage(log, Error) << "Failed opening joystick " << i << " '" << (name ? name : "")
                                   << "': " << SDL_GetError();
            // Leaves before OpenGamepads runs, so the joysticks already listed have no game
            // controller yet.
            return false;
        }
        HapticPtr haptic(SDL_JoystickIsHaptic(joystick.get()) == SDL_TRUE
                             ? SDL_HapticOpenFromJoystick(joystick.get())
                             : nullptr);
        // Read before the handle is moved into the list entry on the next line.
        const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick.get());
        joysticks.push_back({std::move(joystick), std::move(haptic), instance});
    }
    OpenGamepads();
    return true;
}

void CloseJoysticks() { joysticks.clear(); }

void OpenGamepads() {
    // Device indexes may have moved since the list was made: each entry finds its own.
    const int count = SDL_NumJoysticks();
    for (JoystickEntry& entry : joysticks) {
        // Makes repeated calls harmless: a controller already open is kept, and an entry whose
        // open failed or had no mapping is tried again.
        if (entry.gamepad) continue;
        for (int index = 0; index < count; ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) != entry.instance) continue;
            // The controller shares the joystick already open for this device.
            if (SDL_IsGameController(index) == SDL_TRUE)
                entry.gamepad = GamepadPtr(SDL_GameControllerOpen(index));
            // Instance ids are unique, so once the device is found the search ends, whether or not
            // it is a game controller.
            break;
        }
    }
}

SDL_GameController* FindGamepad(int32_t joy) {
    const JoystickEntry* entry = Find(joy);
    return entry ? entry->gamepad.get() : nullptr;
}

int32_t JoystickNumberOf(SDL_JoystickID instance) {
    for (size_t i = 0; i < joysticks.size(); ++i)
        if (joysticks[i].instance == instance) return static_cast<int32_t>(i);
    return -1;
}

int32_t GetNumJoysticks() { return static_cast<int32_t>(joysticks.size()); }

const char* GetJoystickName(int32_t joy) { return SDL_JoystickNameForIndex(joy); }

int32_t GetNumJoystickButtons(int32_t joy) {
    const JoystickEntry* entry = Find(joy);
    return entry ? SDL_JoystickNumButtons(entry->joystick.get()) : 0;
}

int32_t GetNumJoystickAxes(int32_t joy) {
    const JoystickEntry* entry = Find(joy);
    return entry ? SDL_JoystickNumAxes(entry->joystick.get()) : 0;
}

int32_t GetNumJoystickHats(int32_t joy) {
    const JoystickEntry* entry = Find(joy);
    return entry ? SDL_JoystickNumHats(entry->joystick.get()) : 0;
}

bool IsJoystickButtonDown(int32_t joy, int32_t button) {
    const JoystickEntry* entry = Find(joy);
    return entry && SDL_JoystickGetButton(entry->joystick.get(), button) != 0;
}

// The division is cut toward zero: a raw 16384 gives 50, and raw values from -327 to 327 give 0.
// An unlisted joystick reads as a centred axis.
int32_t GetJoystickAxis(int32_t joy, int32_t axis) {
    const JoystickEntry* entry = Find(joy);
    if (!entry) return 0;
    return static_cast<int32_t>(SDL_JoystickGetAxis(entry->joystick.get(), axis) / kAxisPerPercent);
}

int32_t GetJoystickHat(int32_t joy, int32_t hat) {
    const JoystickEntry* entry = Find(joy);
    if (!entry) return JOY_HAT_CENTERED;
    return HatToCode(SDL_JoystickGetHat(entry->joystick.get(), hat));
}

bool IsJoystickHaptic(int32_t joy) { return FindHaptic(joy) != nullptr; }

// The id returned belongs to this joystick's haptic device and is what the apply, stop and destroy
// functions expect as force, together with the same joy.
int32_t CreateJoystickForce(int32_t joy, int32_t strength, int32_t duration) {
    SDL_Haptic* haptic = FindHaptic(joy);
    if (!haptic) return -1;
    SDL_HapticEffect effect = ConstantForceEffect(strength, duration);
    const int id = SDL_HapticNewEffect(haptic, &effect);
    return id >= 0 ? id : -1;
}

bool ApplyJoystickForce(int32_t joy, int32_t force, int32_t times) {
    SDL_Haptic* haptic = FindHaptic(joy);
    if (!haptic) return false;
    // Any negative count means repeat until stopped. A plain cast would do that only for -1; -2
    // would become 4294967294 repetitions.
    const Uint32 iterations = times < 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(times);
    return SDL_HapticRunEffect(haptic, force, iterations) == 0;
}

bool StopJoystickForce(int32_t joy, int32_t force) {
    SDL_Haptic* haptic = FindHaptic(joy);
    return haptic && SDL_HapticStopEffect(haptic, force) == 0;
}

void StopAllJoystickForces(int32_t joy) {
    if (SDL_Haptic* haptic = FindHaptic(joy)) SDL_HapticStopAll(haptic);
}

// SDL stops the effect first if it is still running; the id must not be used afterwards.
void DestroyJoystickForce(int32_t joy, int32_t force) {
    if (SDL_Haptic* haptic = FindHaptic(joy)) SDL_HapticDestroyEffect(haptic, force);
}
