// Told of every value that the tuning panel changes, before the key's
// bindings run. The tree has one such handler: the application object.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <string>

class TuningControl::CChangeHandler
{
public:
    virtual ~CChangeHandler() = default;
    virtual void OnValueChanged(const std::string& strKey, const float& fValue) = 0;
};
