// Records the calls a fake COM object receives, and refuses the ones a test
// asks it to refuse.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

struct FakeCall
{
    std::string method;
    std::vector<uint64_t> args; // pointers as addresses, floats as their bits
};

class FakeCallLog
{
public:
    // The next `times` calls of the method (every call for -1) fail with hr.
    void Refuse(const std::string& method, HRESULT hr, int times = -1)
    {
        m_Refusals[method] = Refusal{hr, times};
    }
    void StopRefusing(const std::string& method) { m_Refusals.erase(method); }

    const std::vector<FakeCall>& Calls() const { return m_Calls; }
    std::vector<FakeCall> CallsTo(const std::string& method) const
    {
        std::vector<FakeCall> calls;
        for (const FakeCall& call : m_Calls)
            if (call.method == method)
                calls.push_back(call);
        return calls;
    }
    size_t CountCalls(const std::string& method) const { return CallsTo(method).size(); }
    void ClearCalls() { m_Calls.clear(); }

    template <class T>
    static uint64_t Pointer(T* p)
    {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    }
    static uint64_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

protected:
    // Logs the call and returns S_OK, or the refusal's result.
    HRESULT Record(const char* method, std::initializer_list<uint64_t> args)
    {
        m_Calls.push_back(FakeCall{method, std::vector<uint64_t>(args)});
        auto it = m_Refusals.find(method);
        if (it == m_Refusals.end())
            return S_OK;
        const HRESULT hr = it->second.hr;
        if (it->second.times > 0 && --it->second.times == 0)
            m_Refusals.erase(it);
        return hr;
    }

private:
    struct Refusal
    {
        HRESULT hr;
        int times;
    };
    std::vector<FakeCall> m_Calls;
    std::map<std::string, Refusal> m_Refusals;
};
