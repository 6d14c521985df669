// One flare of the lens-flare row: its square, its size, its place on the
// line from the sun (0) through the screen centre to the mirror point (1),
// and its strength.
#pragma once

#include <memory>

#include "Scenery/BillBoard.h"

class LensFlare
{
public:
    LensFlare(std::unique_ptr<BillBoard> pBillBoard, float fPosition)
        : m_pBillBoard(std::move(pBillBoard)), m_nSize(0), m_fPosition(fPosition), m_fAlpha(1.0f)
    {
    }

    void SetPosition(float fPosition) { m_fPosition = fPosition; }
    void SetAlpha(float fAlpha) { m_fAlpha = fAlpha; }
    // The flare's and its square's edge.
    void SetSize(int nSize)
    {
        m_nSize = nSize;
        m_pBillBoard->m_nSize = static_cast<unsigned>(nSize < 0 ? 0 : nSize);
    }

    std::unique_ptr<BillBoard> m_pBillBoard;
    int m_nSize;
    float m_fPosition;
    float m_fAlpha;
};
