// The process-wide font object of the scene's information labels: a font, a
// text batch bound to it, the objects that carry labels (each registers
// itself while it lives) and the object the controlled camera orbits.
#pragma once

#include <vector>

#include "Graphics/CachedText.h"
#include "Graphics/Font.h"

class CObjectInformation;

class CDebugFont
{
public:
    // "NewFont.fnt" from the main storage (the program's resources first); a
    // missing font leaves it empty and is not reported.
    CDebugFont();
    ~CDebugFont();
    CDebugFont(const CDebugFont&) = delete;
    CDebugFont& operator=(const CDebugFont&) = delete;

    void AddObject(CObjectInformation* pObject);
    // Erases the first entry equal to the object; the others keep their order.
    void RemoveObject(CObjectInformation* pObject);
    const std::vector<CObjectInformation*>& GetObjects() const { return m_Objects; }

    CObjectInformation* GetSelectedObject() const { return m_pSelectedObject; }
    void SetSelectedObject(CObjectInformation* pObject) { m_pSelectedObject = pObject; }

    // Lets the font's texture go with the device (a static font would keep the
    // device past its release); the next GetFont loads it again.
    void ReleaseFont();

    Font& GetFont();
    CachedText& GetText() { return m_Text; }

private:
    Font m_Font;
    CachedText m_Text;
    std::vector<CObjectInformation*> m_Objects; // not owned
    CObjectInformation* m_pSelectedObject;
    bool m_bFontReleased;
};

// Created on first use, destroyed at process exit.
CDebugFont* GetDebugFont();
