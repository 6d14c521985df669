// Process-wide instance of a class, created on first use and destroyed at
// process exit. Classes may still be built directly (tests do).
#pragma once

template <class T>
class singleton
{
public:
    static T* Instance()
    {
        static T s_instance;
        return &s_instance;
    }
};
