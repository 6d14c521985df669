// A callback bound to one to five tuning keys. The callable receives the
// current values of the keys in the order given; it is stored in the binding
// map of its key count once under each of its keys.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <functional>
#include <string>
#include <vector>

struct TuningControl::TuningBinding
{
    // Takes the values of the keys, keys.size () of them.
    std::function<void(const float*)> fnCall;
    std::vector<std::string> keys;
};
