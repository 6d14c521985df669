// One key bound to a command of the player: the key and message it answers,
// what it does, and how the help list names it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct KeyBinding
{
    int32_t key;     // virtual-key code, compared with wParam
    int32_t message; // window message, compared with the message
    std::function<bool(int32_t)> action; // true: the key was used
    std::string label;       // the key's name in the help list ("F1")
    std::string description; // already translated
    int32_t argument;        // passed to the action
};
