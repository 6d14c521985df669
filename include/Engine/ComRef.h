// One counted reference to a COM object: copies add a reference, destruction
// releases it. Shader entries of a pass hold their shaders this way, so a
// copied pass and the reader's table of named shaders each release only
// their own references.
#pragma once

#include <utility>

template <class T>
class ComRef
{
public:
    ComRef() = default;
    // Takes over the caller's reference.
    static ComRef Adopt(T* p)
    {
        ComRef ref;
        ref.m_p = p;
        return ref;
    }
    // Adds a reference of its own.
    static ComRef Share(T* p)
    {
        if (p)
            p->AddRef();
        return Adopt(p);
    }

    ComRef(const ComRef& other) : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComRef(ComRef&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~ComRef()
    {
        if (m_p)
            m_p->Release();
    }

    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
